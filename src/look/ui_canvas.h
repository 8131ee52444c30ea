#pragma once
// Where the widgets land on a real screen. Widgets are laid out on the content's reference
// screen, in pixels from its centre with y up; a screen of another size shows the whole
// reference screen scaled uniformly and centred in its safe area (the screen less the edges a
// phone's notch, rounded corners and home bar cover). Both the drawing and the
// hosts' taps on result-screen controls (a scripted pointer's headless too) go through here,
// so what is seen is what is pressed. It needs no GL.
//
// A canvas for a person's screen also knows how many pixels a CSS pixel (a point) has there
// and how large the player wants the texts: then no text is drawn smaller than kLeastText
// points, no control smaller than kLeastControl points, and ScreenLayout places the widgets
// that grew so that nothing overlaps (see Places). Without a point size the widgets land
// exactly where the reference screen puts them: that is where a script's taps land.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "look/text_size.h"
#include "platform/core/math.h"

namespace platform {
class Button;
class Engine;
class Image;
class Object;
class Text;
}  // namespace platform

namespace presentation {

/// A rectangle in screen pixels, origin at the bottom-left, y up.
struct PixelRect {
  float left = 0.0f, bottom = 0.0f, width = 0.0f, height = 0.0f;
  /// Whether `point` [pixels] lies inside or on the edge.
  bool Contains(platform::Vec2 point) const {
    return point.x >= left && point.x <= left + width && point.y >= bottom &&
           point.y <= bottom + height;
  }
};

/// Where a text is drawn: from its middle, or from its left edge's middle, at `size` [pixels].
struct TextPlace {
  platform::Vec2 anchor{0.0f};
  float size = 0.0f;
  bool centred = true;
  /// A text too wide for the screen in its lines, one under the other round the anchor; empty
  /// when it stands on one line.
  std::vector<std::string> lines;
};

/// Where the layout for a person put each widget and the window's own texts [pixels].
struct Places {
  std::unordered_map<const platform::Image*, PixelRect> images;
  std::unordered_map<const platform::Text*, TextPlace> texts;
  /// The lose screen's line that says who knocked the player out, in its lines.
  PixelRect knockOut;
  float knockOutSize = 0.0f;
  std::vector<std::string> knockOutLines;
  /// The start screen's tips (each in its lines, all in one box) and its dragging finger.
  PixelRect tip;
  float tipSize = 0.0f;
  std::vector<std::vector<std::string>> tipLines;
  PixelRect finger;
  /// The result screen's card behind its title and board (one a column sideways); none on
  /// other screens.
  std::vector<PixelRect> cards;
  /// The player's place on its bar: the badge's width and its text's size.
  float rankWidth = 0.0f;
  float rankSize = 0.0f;
  /// The scene load these places were made for.
  int sceneLoad = -1;
};

class UiCanvas {
 public:
  /// No text is drawn smaller than this at the normal text size [points].
  static constexpr float kLeastText = 16.0f;
  /// Every text is this many times as tall at the large text size.
  static constexpr float kLargeText = 1.5f;
  /// No control's side is smaller than this on a person's screen [points].
  static constexpr float kLeastControl = 48.0f;

  /// A canvas for a reference screen of `referenceWidth` × `referenceHeight` [pixels].
  UiCanvas(float referenceWidth, float referenceHeight);

  /// Sets the real screen's size [pixels]; its edges stay as set.
  void SetScreen(int widthPixels, int heightPixels);
  /// The screen's edges the widgets keep clear of [pixels] (none unless set).
  void SetEdges(float top, float right, float bottom, float left);
  /// The screen less its edges.
  PixelRect safeArea() const;
  /// The smallest side a control shows with, so that a finger presses it well [pixels]; 0
  /// leaves controls as laid out.
  void SetSmallestControl(float pixels) { smallestControl_ = pixels; }
  float smallestControl() const { return smallestControl_; }
  /// Screen pixels per CSS pixel (a point) on a person's screen; 0 (the default) lays every
  /// widget out as the reference screen does, unchanged by least sizes.
  void SetPoint(float pixels) { point_ = pixels > 0.0f ? pixels : 0.0f; }
  float point() const { return point_; }
  bool forPerson() const { return point_ > 0.0f; }
  /// How large the texts are drawn (Normal unless set).
  void SetTextSize(TextSize size) { textSize_ = size; }
  TextSize textSize() const { return textSize_; }
  /// The size a text laid out at `referenceSize` [reference pixels] is drawn at [pixels].
  float TextPixels(float referenceSize) const;
  /// The least side of a control [pixels]: the smallest control, and on a person's screen
  /// kLeastControl points.
  float leastControl() const;
  /// Whether the screen's safe area is wider than tall (a phone held sideways, a desktop).
  bool landscape() const;
  /// What the layout for a person placed last (see ScreenLayout); empty until it does.
  void SetPlaces(Places places) { places_ = std::move(places); }
  const Places& places() const { return places_; }
  /// Where the layout put `text`, or nullptr where the reference screen places it.
  const TextPlace* PlaceOf(const platform::Text& text) const;
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }
  /// Screen pixels per reference pixel.
  float scale() const { return scale_; }
  float referenceWidth() const { return referenceWidth_; }
  float referenceHeight() const { return referenceHeight_; }

  /// A point of the reference screen (from its centre, y up) in screen pixels.
  platform::Vec2 ToScreen(platform::Vec2 reference) const;
  /// A screen point [pixels] on the reference screen (from its centre, y up).
  platform::Vec2 ToReference(platform::Vec2 screen) const;
  /// Where an image widget covers the screen, scaled with its object: where the layout for a
  /// person put it, else where the reference screen puts it.
  PixelRect RectOf(const platform::Image& image) const;
  /// Where the reference screen alone puts an image widget.
  PixelRect FittedRectOf(const platform::Image& image) const;
  /// The live button whose image holds `screen` [pixels] (the topmost where they overlap), or
  /// nullptr.
  platform::Button* ButtonAt(const platform::Engine& engine, platform::Vec2 screen) const;

  /// Visits every active object, parents before children, in drawing order (later on top).
  static void VisitActive(const platform::Engine& engine,
                          const std::function<void(const platform::Object&)>& visit);
  /// Visits `root` and its active descendants the same way, when `root` itself is active.
  static void VisitActive(const platform::Object& root, const std::function<void(const platform::Object&)>& visit);

 private:
  float referenceWidth_, referenceHeight_;
  void Fit();

  int width_ = 1;
  int height_ = 1;
  float top_ = 0.0f, right_ = 0.0f, bottom_ = 0.0f, left_ = 0.0f;
  float smallestControl_ = 0.0f;
  float point_ = 0.0f;
  TextSize textSize_ = TextSize::Normal;
  Places places_;
  float scale_ = 1.0f;
  platform::Vec2 centre_{0.5f};  // the safe area's centre [pixels]
};

}  // namespace presentation
