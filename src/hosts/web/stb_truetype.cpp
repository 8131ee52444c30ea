// The font rasteriser's code for the browser build (the native build links Debian's libstb).
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
