// Identifiers of the resources in belmarin.rc; read by the resource compiler
// too, so plain definitions only.
#pragma once

#define BELMARIN_ICON 1
#define BELMARIN_BANNER 101
#define BELMARIN_LOGO 102
// The banner and the logo drawn again for 125, 150 and 200 %.
#define BELMARIN_BANNER_125 111
#define BELMARIN_BANNER_150 112
#define BELMARIN_BANNER_200 113
#define BELMARIN_LOGO_125 121
#define BELMARIN_LOGO_150 122
#define BELMARIN_LOGO_200 123
#define BELMARIN_GLYPH_SCAN 201
#define BELMARIN_GLYPH_SCAN_DISABLED 202
#define BELMARIN_GLYPH_CLEAN 203
#define BELMARIN_GLYPH_CLEAN_DISABLED 204
#define BELMARIN_GLYPH_VIEW 205
#define BELMARIN_GLYPH_VIEW_DISABLED 206
#define BELMARIN_GLYPH_HELP 207
#define BELMARIN_GLYPH_CLOSE 208
