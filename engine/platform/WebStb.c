// The web build's stb: Debian's libstb is native only, so its implementations are compiled here
// from the installed headers (the desktop links the system library instead).
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
// The rectangle packer first, as libstb is built: stb_truetype then shares its types with
// everything else that packs (the inspector's font atlas).
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#include <stb/stb_vorbis.h>
