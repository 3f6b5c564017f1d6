# glimline_artwork(FOLDER_VARIABLE): draws the plug-in's artwork with glimline-artwork at
# build time into <folder>/artwork.inc, made by the target glimline_artwork, and sets
# FOLDER_VARIABLE to the folder for the include path of the sources that include it.
function(glimline_artwork folder_variable)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/generated)
  add_custom_command(
    OUTPUT ${folder}/artwork.inc
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:glimline-artwork> ${folder}/artwork.inc
    DEPENDS glimline-artwork
    COMMENT "Drawing the plug-in's icons and banner"
    VERBATIM)
  add_custom_target(glimline_artwork DEPENDS ${folder}/artwork.inc)
  set(${folder_variable} ${folder} PARENT_SCOPE)
endfunction()
