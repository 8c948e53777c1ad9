#pragma once
// The program's animation clips, drawn by the program itself rather than shipped as video.
#include <cstdint>
#include <vector>

class QImage;

namespace designerClips {

// The module instance the clips belong to, passed with a clip's resource number.
constexpr int32_t kProgramInstance = 1;

// The metadata fetch: records travel from a database to a sheet.
constexpr int32_t kFetchMetadata = 150;
// Frames a second.
constexpr int32_t kFramesPerSecond = 10;

// The frames of clip id of the module instance; none for a clip it does not have.
std::vector<QImage> Frames(int32_t instance, int32_t id);

}  // namespace designerClips
