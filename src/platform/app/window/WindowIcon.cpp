// WindowIcon: the build's 64 x 64 PNG of the icon, decoded with stb and handed to SDL.
#include "platform/app/window/WindowIcon.h"

#include <SDL.h>
#include <stb_image.h>

#include <cstddef>
#include <memory>

namespace ts {

// The PNG's bytes, in a source the build writes (cmake/EmbedBytes.cmake).
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

std::string setWindowIcon(SDL_Window* window) {
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load_from_memory(kWindowIconPng, static_cast<int>(kWindowIconPngSize), &w, &h, &channels, 4),
        stbi_image_free);
    if (!pixels) return std::string("the icon cannot be decoded: ") + stbi_failure_reason();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.get(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return std::string("the icon cannot be made: ") + SDL_GetError();
    SDL_SetWindowIcon(window, surface);  // SDL keeps a copy
    SDL_FreeSurface(surface);
    return "";
}

}  // namespace ts
