#pragma once
// Object templates built from the content: the player, each rival, the floor splash and the
// result-board row. Copying one builds a fresh, fully wired object tree.
namespace scene {

struct Content;

/// Fills the templates of `content` from its values.
void BuildTemplates(Content& content);

}  // namespace scene
