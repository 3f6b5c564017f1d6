// The two character entities replaced in every extracted headline and story.
#pragma once

// Replaces "&apos;" by "'" and then "&#225;" by "a", in place; a text of 4,096 bytes or more
// is left unchanged and reported on the trace line.
void CleanEntities(char* text);
// Replaces at most the first 30 occurrences of a six-character entity by one character.
void ReplaceEntity(char* text, const char* entity, char replacement);
