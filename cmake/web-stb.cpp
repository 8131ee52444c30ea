// The code of the stb headers the game uses, for the browser build: the font rasteriser (the
// HUD's text) and the PNG writer (simulate's floor image). The native build links Debian's libstb.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
