#pragma once
// The GLSL ES 3.00 sources of the scene's programs: lit shapes (plain, the painted floor, and
// characters), flat points and lines, and the marks that lie on the ground.
#include <string>

namespace presentation::scene_shaders {

/// Shapes with normals, placed by uModel.
extern const char* const kLitVertex;
/// The lit fragment stage with `defines` (PAINTED, CHARACTER, or nothing) before its body.
std::string LitFragment(const char* defines);
/// Points and lines streamed with their own colours and sizes.
extern const char* const kFlatVertex;
extern const char* const kFlatFragment;
/// Soft shadows and rings on a quad of their own.
extern const char* const kMarkVertex;
std::string MarkFragment();

}  // namespace presentation::scene_shaders
