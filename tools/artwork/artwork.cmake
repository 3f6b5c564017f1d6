# glimline_core_resources(target): draws the artwork with glimline-artwork at build time and
# lets target's sources include the result as "artwork.inc".
function(glimline_core_resources target)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/generated)
  add_custom_command(
    OUTPUT ${folder}/artwork.inc
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:glimline-artwork> ${folder}/artwork.inc
    DEPENDS glimline-artwork
    COMMENT "Drawing the plug-in's icons and banner"
    VERBATIM)
  target_sources(${target} PRIVATE ${folder}/artwork.inc)
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
