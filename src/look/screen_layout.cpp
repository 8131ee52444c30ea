#include "look/screen_layout.h"

#include <algorithm>
#include <cmath>

#include "look/font_metrics.h"
#include "look/match_snapshot.h"
#include "look/overlay.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace presentation {

using platform::Vec2;
using platform::Vec3;

namespace {

// Between a row and the safe area's edges or the corner buttons, and between widgets side by
// side [points].
constexpr float kMargin = 8.0f;
// A text standing alone takes a line this many times its size.
constexpr float kLineBox = 1.15f;
// A box grown for its text gives it at least this share of its height (more where authored).
constexpr float kTightestShare = 0.72f;
// A box is wider than its text by this many times the text's size.
constexpr float kTextPad = 0.9f;
// Rows stand at least this far apart [points].
constexpr float kLeastGap = 4.0f;
// The result screen's card reaches this far round what stands on it, at most this far on a
// person's screen [reference pixels; points].
constexpr float kCardPad = 50.0f;
constexpr float kMostCardPad = 14.0f;
// ... and is at least this wide [reference pixels].
constexpr float kCardWidth = 940.0f;
// A left-aligned text keeps this share of its box's width from the box's left edge.
constexpr float kLeftPadding = 0.05f;
// Each try at fitting the rows on the screen shrinks their authored gaps by this much more.
constexpr float kGapSteps[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};

// The window's own texts and drawings, where the reference screen has them [reference pixels
// from the centre; shares of half the screen's height], and their sizes.
constexpr float kKnockOutAt = 0.45f;
constexpr float kKnockOutSize = 50.0f;
constexpr float kFingerAt = -0.5f;  // then 150 lower
constexpr float kFingerDrop = 150.0f;
constexpr Vec2 kFingerBox{460.0f, 116.0f};
constexpr float kTipDrop = 330.0f;  // below the finger's row's line
constexpr float kTipSize = 44.0f;

struct Item {
  const platform::Image* image = nullptr;
  const platform::Text* text = nullptr;
  enum class Extra { None, KnockOut, Finger, Tip } extra = Extra::None;
  float refTop = 0.0f, refBottom = 0.0f, refX = 0.0f;  // [reference pixels]
  float textSize = 0.0f;                               // [pixels]
  float textWidth = 0.0f;                              // at textSize [pixels]
  Vec2 size{0.0f};                                     // [pixels]
  Vec2 fitted{0.0f};                                   // as the reference screen alone sizes it
  float x = 0.0f, y = 0.0f;                            // centre [pixels]
  float across = 0.0f;                                 // x as one column across the screen
  bool badge = false;
  bool bar = false;                                    // a standings bar
  bool onCard = false;                                 // stands on the result screen's card
  int column = 0;                                      // sideways: 1 or 2 of two, else 0
  std::vector<std::string> lines;                      // a text too wide for one line
};

struct Row {
  std::vector<Item*> items;
  float refTop = 0.0f, refBottom = 0.0f;
  float height = 0.0f;
  bool onCard = false;
};

// Whether `o` stands on the result screen's card: inside `panel`, and no control nor a part
// of one.
bool OnCard(const platform::Object& o, const platform::Object* panel) {
  if (!panel) return false;
  bool inside = false;
  for (const platform::Object* a = &o; a; a = a->parent()) {
    if (a->GetComponent<platform::Button>()) return false;
    inside |= a == panel;
  }
  return inside;
}

// The image a text labels: on its own object, its parent's, or its one sibling with an image
// that is no control (a board row holds its image and its text side by side; a panel of many
// images labels none, and a screen's title is not its button's).
const platform::Image* HolderOf(const platform::Text& text) {
  const platform::Object& o = text.object();
  if (const auto* image = o.GetComponent<platform::Image>()) return image;
  const platform::Object* parent = o.parent();
  if (!parent) return nullptr;
  if (const auto* image = parent->GetComponent<platform::Image>()) return image;
  const platform::Image* only = nullptr;
  for (const platform::Object* sibling : parent->children())
    if (const auto* image = sibling->GetComponent<platform::Image>(); image && !sibling->GetComponent<platform::Button>()) {
      if (only) return nullptr;
      only = image;
    }
  return only && only->object().activeSelf() ? only : nullptr;
}

// A text that ends in a share is measured with the widest share it can show, so its box does
// not change width as the standings change.
std::string WidestForm(const std::string& text) {
  if (text.empty() || text.back() != '%') return text;
  const std::size_t space = text.rfind(' ');
  return (space == std::string::npos ? std::string() : text.substr(0, space + 1)) + "100.00%";
}

bool Overlaps(float aMin, float aMax, float bMin, float bMax) { return aMin < bMax && bMin < aMax; }

class Arrangement {
 public:
  Arrangement(const FontMetrics& font, const UiCanvas& canvas, bool vibrationSwitch)
      : font_(font), canvas_(canvas), vibrationSwitch_(vibrationSwitch), safe_(canvas.safeArea()), point_(canvas.point()), s_(canvas.scale()),
        cardPad_(canvas.forPerson() ? std::min(kCardPad * s_, kMostCardPad * point_) : kCardPad * s_) {}

  void Gather(const platform::Engine& engine, const MatchSnapshot& snapshot, const LayoutTexts& texts);
  void Size();
  void Flow();
  Places Result(int sceneLoad) const;

 private:
  float Width(const std::string& text, float size) const { return font_.WidthPerEm(text) * size; }
  Item* ItemOf(const platform::Image* image);
  void AddExtras(const MatchSnapshot& snapshot, const LayoutTexts& texts);
  void SizeItem(Item& item) const;
  std::vector<Row> Rows();
  // Places rows [first, last) from `top` down with their gaps times `gapShare`; the lowest
  // bottom.
  float PlaceRows(std::vector<Row>& rows, std::size_t first, std::size_t last, float top, float gapShare) const;
  // Moves the items of rows [first, last) into the column of `width` around `centre`.
  void IntoColumn(std::vector<Row>& rows, std::size_t first, std::size_t last, float centre, float width, int column) const;
  // Sideways, rows too many for one column go on in a second: true when they fit so.
  bool FlowInTwoColumns(std::vector<Row>& rows, float top, float floor);

  const FontMetrics& font_;
  const UiCanvas& canvas_;
  bool vibrationSwitch_;
  PixelRect safe_;
  float point_, s_;
  float cardPad_;
  float sx_ = 1.0f;
  std::vector<Item> items_;
  const platform::Image* playerBar_ = nullptr;
  std::string knockOutLine_;
  std::vector<std::string> knockOutLines_;
  std::vector<std::vector<std::string>> tipLines_;
  float rankWidth_ = 0.0f, rankSize_ = 0.0f;
};

Item* Arrangement::ItemOf(const platform::Image* image) {
  for (Item& item : items_)
    if (item.image == image) return &item;
  return nullptr;
}

void Arrangement::Gather(const platform::Engine& engine, const MatchSnapshot& snapshot, const LayoutTexts& texts) {
  if (!snapshot.bars.empty()) playerBar_ = snapshot.bars.front().image;
  UiCanvas::VisitActive(engine, [&](const platform::Object& o) {
    const auto* image = o.GetComponent<platform::Image>();
    if (!image || !image->enabled()) return;
    const Vec3 at = o.transform().Position(), scale = o.transform().LossyScale();
    Item item;
    item.image = image;
    item.refX = at.x;
    item.refTop = at.y + image->height * scale.y * 0.5f;
    item.refBottom = at.y - image->height * scale.y * 0.5f;
    item.fitted = Vec2(image->width * scale.x, image->height * scale.y) * s_;
    item.badge = image == playerBar_;
    for (const BarLook& bar : snapshot.bars) item.bar |= bar.image == image;
    item.onCard = OnCard(o, snapshot.resultPanel);
    items_.push_back(item);
  });
  // Texts join the image they label, or stand alone. (Items are all added before the texts
  // look for them: no pointer into the list moves after.)
  std::vector<Item> alone;
  UiCanvas::VisitActive(engine, [&](const platform::Object& o) {
    const auto* text = o.GetComponent<platform::Text>();
    if (!text || !text->enabled() || text->text().empty()) return;
    if (Item* holder = ItemOf(HolderOf(*text)); holder && !holder->text) {
      holder->text = text;
      return;
    }
    const Vec3 at = o.transform().Position();
    const float size = text->fontSize * o.transform().LossyScale().y;
    Item item;
    item.text = text;
    item.onCard = OnCard(o, snapshot.resultPanel);
    item.refX = at.x;
    item.refTop = at.y + size * kLineBox * 0.5f;
    item.refBottom = at.y - size * kLineBox * 0.5f;
    item.fitted = Vec2(Width(text->text(), size * s_), size * kLineBox * s_);
    alone.push_back(item);
  });
  items_.insert(items_.end(), alone.begin(), alone.end());
  AddExtras(snapshot, texts);
}

void Arrangement::AddExtras(const MatchSnapshot& snapshot, const LayoutTexts& texts) {
  const float half = canvas_.referenceHeight() * 0.5f;
  const float lineWidth = safe_.width - 2.0f * kMargin * point_;
  if (snapshot.screen == MatchSnapshot::Screen::Lose && !snapshot.knockedOutBy.empty() && snapshot.resultPanel) {
    Item item;
    item.extra = Item::Extra::KnockOut;
    item.onCard = true;
    item.textSize = canvas_.TextPixels(kKnockOutSize);
    knockOutLine_ = texts.knockedOutBy + " " + snapshot.knockedOutBy;
    knockOutLines_ = font_.Wrap(knockOutLine_, item.textSize, lineWidth - kTextPad * item.textSize);
    const float lines = static_cast<float>(std::max<std::size_t>(knockOutLines_.size(), 1));
    item.refX = 0.0f;
    item.refTop = half * kKnockOutAt + kKnockOutSize * 0.85f;
    item.refBottom = half * kKnockOutAt - kKnockOutSize * 0.85f;
    for (const std::string& line : knockOutLines_) item.textWidth = std::max(item.textWidth, Width(line, item.textSize));
    item.size = Vec2(item.textWidth + kTextPad * item.textSize, item.textSize * (0.5f + 1.2f * lines));
    items_.push_back(item);
  }
  if (!snapshot.startPanel || !snapshot.startPanel->activeSelf()) return;
  Item finger;
  finger.extra = Item::Extra::Finger;
  const float fingerY = half * kFingerAt - kFingerDrop;
  finger.refTop = fingerY + kFingerBox.y * 0.5f;
  finger.refBottom = fingerY - kFingerBox.y * 0.5f;
  finger.size = finger.fitted = kFingerBox * s_;
  items_.push_back(finger);
  if (texts.tips.empty()) return;
  Item tip;
  tip.extra = Item::Extra::Tip;
  tip.textSize = canvas_.TextPixels(kTipSize);
  std::size_t most = 1;
  for (const std::string& t : texts.tips) {
    tipLines_.push_back(font_.Wrap(t, tip.textSize, lineWidth - kTextPad * tip.textSize));
    most = std::max(most, tipLines_.back().size());
    for (const std::string& line : tipLines_.back()) tip.textWidth = std::max(tip.textWidth, Width(line, tip.textSize));
  }
  const float tipY = fingerY + kFingerDrop - kTipDrop;
  tip.refTop = tipY + kTipSize;
  tip.refBottom = tipY - kTipSize;
  tip.size = Vec2(tip.textWidth + kTextPad * tip.textSize, tip.textSize * (0.6f + 1.2f * static_cast<float>(most)));
  items_.push_back(tip);
}

void Arrangement::SizeItem(Item& item) const {
  if (item.extra != Item::Extra::None) return;
  const float least = canvas_.leastControl();
  if (item.image) {
    const platform::Object& o = item.image->object();
    const Vec3 scale = o.transform().LossyScale();
    float width = item.fitted.x, height = item.fitted.y;
    if (item.text) {
      const float refText = item.text->fontSize * item.text->object().transform().LossyScale().y;
      item.textSize = canvas_.TextPixels(refText);
      item.textWidth = Width(WidestForm(item.text->text()), item.textSize);
      // The text keeps its authored share of the box's height.
      const float share = refText / std::max(item.image->height * scale.y, 1e-3f);
      height = std::max(height, item.textSize / std::max(share, kTightestShare));
      float needed = item.textWidth + kTextPad * item.textSize;
      if (item.text->align != platform::TextAlign::Center) needed /= 1.0f - 2.0f * kLeftPadding;
      if (item.badge) needed += 2.0f * std::max(height * 1.12f, Width(ScreenLayout::kWidestRank, item.textSize) + item.textSize * 0.6f);
      width = std::max(width, needed);
    }
    if (o.GetComponent<platform::Button>()) {
      width = std::max(width, least);
      height = std::max(height, least);
    }
    item.size = Vec2(width, height);
    return;
  }
  const platform::Object& o = item.text->object();
  const float refText = item.text->fontSize * o.transform().LossyScale().y;
  item.textSize = canvas_.TextPixels(refText);
  item.textWidth = Width(item.text->text(), item.textSize);
  item.size = Vec2(item.textWidth, item.textSize * kLineBox);
  // A text wider than the screen breaks into lines.
  const float room = safe_.width - 2.0f * kMargin * point_;
  item.lines.clear();
  if (!canvas_.forPerson() || item.textWidth <= room) return;
  item.lines = font_.Wrap(item.text->text(), item.textSize, room);
  item.textWidth = 0.0f;
  for (const std::string& line : item.lines) item.textWidth = std::max(item.textWidth, Width(line, item.textSize));
  item.size = Vec2(item.textWidth, item.textSize * kLineBox * static_cast<float>(item.lines.size()));
}

void Arrangement::Size() {
  for (Item& item : items_) SizeItem(item);
  if (!canvas_.forPerson()) {
    // The reference screen's sizes and places, unchanged.
    for (Item& item : items_) {
      if (item.image) item.size = item.fitted;
      item.x = canvas_.ToScreen(Vec2(item.refX, 0.0f)).x;
    }
    return;
  }
  sx_ = s_;
  if (canvas_.landscape()) {
    // Sideways the rows spread across the room beside the game frame, as much as their texts
    // grew, leaving the corner buttons their columns; each widget keeps the width its text
    // needs.
    float growth = 1.0f;
    for (const Item& item : items_)
      if (item.fitted.y > 0.0f) growth = std::max(growth, item.size.y / item.fitted.y);
    const float corners = 2.0f * (canvas_.leastControl() + 2.0f * kMargin * point_);
    sx_ = std::max(s_, std::min(s_ * growth, (safe_.width - corners) / canvas_.referenceWidth()));
  }
  // The standings bars are all as wide as the widest, so their fills compare at a glance.
  float barWidth = 0.0f;
  for (const Item& item : items_)
    if (item.bar) barWidth = std::max(barWidth, item.size.x);
  for (Item& item : items_)
    if (item.bar) item.size.x = barWidth;
  rankSize_ = 0.0f;
  for (const Item& item : items_)
    if (item.badge && item.text) {
      rankSize_ = item.textSize;
      rankWidth_ = std::max(item.size.y * 1.12f, Width(ScreenLayout::kWidestRank, rankSize_) + rankSize_ * 0.6f);
    }
  const float centre = safe_.left + safe_.width * 0.5f;
  const float margin = kMargin * point_;
  for (Item& item : items_) {
    item.x = centre + item.refX * sx_;
    const float half = item.size.x * 0.5f;
    if (item.size.x + 2.0f * margin >= safe_.width)
      item.x = centre;
    else
      item.x = std::clamp(item.x, safe_.left + margin + half, safe_.left + safe_.width - margin - half);
    item.across = item.x;
  }
}

std::vector<Row> Arrangement::Rows() {
  std::vector<Item*> order;
  for (Item& item : items_) order.push_back(&item);
  std::stable_sort(order.begin(), order.end(), [](const Item* a, const Item* b) { return a->refTop > b->refTop; });
  std::vector<Row> rows;
  for (Item* item : order) {
    if (!rows.empty() && item->refTop > rows.back().refBottom) {
      rows.back().items.push_back(item);
      rows.back().refBottom = std::min(rows.back().refBottom, item->refBottom);
      continue;
    }
    rows.push_back({{item}, item->refTop, item->refBottom, 0.0f});
  }
  // Widgets side by side that grew into each other each take a row of their own.
  const float gap = kMargin * point_;
  std::vector<Row> apart;
  for (Row& row : rows) {
    std::vector<Item*> byX = row.items;
    std::sort(byX.begin(), byX.end(), [](const Item* a, const Item* b) { return a->x < b->x; });
    bool crowded = false;
    for (std::size_t k = 1; k < byX.size(); ++k)
      crowded |= byX[k - 1]->x + byX[k - 1]->size.x * 0.5f + gap > byX[k]->x - byX[k]->size.x * 0.5f;
    if (!crowded) {
      apart.push_back(row);
      continue;
    }
    for (Item* item : byX) apart.push_back({{item}, row.refTop, row.refBottom, 0.0f});
  }
  for (Row& row : apart)
    for (const Item* item : row.items) {
      row.height = std::max(row.height, item->size.y);
      row.onCard |= item->onCard;
    }
  return apart;
}

float Arrangement::PlaceRows(std::vector<Row>& rows, std::size_t first, std::size_t last, float top, float gapShare) const {
  const float margin = kMargin * point_;
  std::vector<PixelRect> corners;
  if (canvas_.forPerson()) {
    for (const Overlay::Control c : {Overlay::Control::Pause, Overlay::Control::Sound})
      corners.push_back(Overlay::RectOf(c, canvas_));
    if (vibrationSwitch_) corners.push_back(Overlay::RectOf(Overlay::Control::VibrationSwitch, canvas_));
  }
  float cursor = top;
  for (std::size_t i = first; i < last; ++i) {
    Row& row = rows[i];
    if (i > first) {
      // Never closer than a finger tells apart; the card's edge between what stands on it and
      // what does not.
      cursor -= std::max(std::max(rows[i - 1].refBottom - row.refTop, 0.0f) * s_ * gapShare, kLeastGap * point_);
      if (row.onCard != rows[i - 1].onCard) cursor -= 2.0f * cardPad_;
    }
    float rowTop = cursor;
    // Below a corner button the row (with the card round it) would reach under.
    const float clear = margin + (row.onCard ? cardPad_ : 0.0f);
    for (const PixelRect& c : corners)
      for (const Item* item : row.items)
        if (Overlaps(item->x - item->size.x * 0.5f, item->x + item->size.x * 0.5f, c.left - clear, c.left + c.width + clear) &&
            Overlaps(rowTop - row.height, rowTop, c.bottom - clear, c.bottom + c.height + clear))
          rowTop = std::min(rowTop, c.bottom - clear);
    for (Item* item : row.items) item->y = rowTop - row.height * 0.5f;
    cursor = rowTop - row.height;
  }
  return cursor;
}

void Arrangement::IntoColumn(std::vector<Row>& rows, std::size_t first, std::size_t last, float centre, float width,
                             int column) const {
  const float margin = kMargin * point_, middle = safe_.left + safe_.width * 0.5f;
  for (std::size_t i = first; i < last; ++i)
    for (Item* item : rows[i].items) {
      item->column = column;
      const float half = std::min(item->size.x, width - 2.0f * margin) * 0.5f;
      item->x = std::clamp(centre + (item->across - middle) * width / safe_.width, centre - width * 0.5f + margin + half,
                           centre + width * 0.5f - margin - half);
    }
}

bool Arrangement::FlowInTwoColumns(std::vector<Row>& rows, float top, float floor) {
  // The most even split that fits, at the widest gaps that fit.
  const float width = safe_.width * 0.5f;
  const float left = safe_.left + width * 0.5f, right = left + width;
  std::vector<std::size_t> splits;
  for (std::size_t k = 1; k < rows.size(); ++k) splits.push_back(k);
  const auto height = [&](std::size_t first, std::size_t last) {
    float h = 0.0f;
    for (std::size_t i = first; i < last; ++i) h += rows[i].height;
    return h;
  };
  // A split at the card's edge keeps the result screen's title and board together, beside its
  // controls; after those, the most even.
  const auto key = [&](std::size_t k) {
    const bool edge = rows[k].onCard != rows[k - 1].onCard;
    return std::make_pair(edge ? 0 : 1, std::abs(height(0, k) - height(k, rows.size())));
  };
  std::stable_sort(splits.begin(), splits.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  for (const float share : kGapSteps)
    for (const std::size_t split : splits) {
      IntoColumn(rows, 0, split, left, width, 1);
      IntoColumn(rows, split, rows.size(), right, width, 2);
      const float bottom = PlaceRows(rows, 0, split, top, share);
      if (bottom < floor) continue;
      // The second column stands level with the middle of the first.
      const float second = top - PlaceRows(rows, split, rows.size(), top, share);
      const float secondTop = std::min(top, (top + bottom) * 0.5f + second * 0.5f);
      if (PlaceRows(rows, split, rows.size(), secondTop, share) >= floor) return true;
    }
  return false;
}

void Arrangement::Flow() {
  std::vector<Row> rows = Rows();
  if (rows.empty()) return;
  if (!canvas_.forPerson()) {
    // The reference screen's places, unchanged.
    for (Item& item : items_) item.y = canvas_.ToScreen(Vec2(0.0f, (item.refTop + item.refBottom) * 0.5f)).y;
    return;
  }
  const float top = std::min(canvas_.ToScreen(Vec2(0.0f, rows.front().refTop)).y,
                             safe_.bottom + safe_.height - kMargin * point_);
  const float floor = safe_.bottom + kMargin * point_;
  const auto oneColumn = [&](float share) {
    for (Row& row : rows)
      for (Item* item : row.items) {
        item->x = item->across;
        item->column = 0;
      }
    return PlaceRows(rows, 0, rows.size(), top, share) >= floor;
  };
  // Sideways, two columns before gaps shrink below half.
  for (const float share : kGapSteps) {
    if (share < 0.5f && canvas_.landscape() && FlowInTwoColumns(rows, top, floor)) return;
    if (oneColumn(share)) return;
  }
  // Nothing fits where the rows start: they start higher, up to the top of the safe area.
  const float highest = safe_.bottom + safe_.height - kMargin * point_;
  const float lowest = [&] {
    for (Row& row : rows)
      for (Item* item : row.items) {
        item->x = item->across;
        item->column = 0;
      }
    return PlaceRows(rows, 0, rows.size(), top, 0.0f);
  }();
  const float higher = std::min(top + (floor - lowest), highest);
  for (const float share : kGapSteps)
    if (PlaceRows(rows, 0, rows.size(), higher, share) >= floor) return;
  // Still too many: one column with no gaps, running off the bottom rather than over itself.
  PlaceRows(rows, 0, rows.size(), higher, 0.0f);
}

Places Arrangement::Result(int sceneLoad) const {
  Places p;
  p.sceneLoad = sceneLoad;
  p.rankWidth = rankWidth_;
  p.rankSize = rankSize_;
  // The card: round everything on it (in each column sideways), at least as wide as the
  // reference screen's, inside the screen.
  for (int column = 0; column <= 2; ++column) {
    float left = 1e9f, right = -1e9f, top = -1e9f, bottom = 1e9f;
    for (const Item& item : items_)
      if (item.onCard && item.column == column) {
        left = std::min(left, item.x - item.size.x * 0.5f);
        right = std::max(right, item.x + item.size.x * 0.5f);
        top = std::max(top, item.y + item.size.y * 0.5f);
        bottom = std::min(bottom, item.y - item.size.y * 0.5f);
      }
    if (top < bottom) continue;
    const float middle = (left + right) * 0.5f;
    const float room = column == 0 ? static_cast<float>(canvas_.screenWidth()) * 0.5f : safe_.width * 0.25f;
    const float half = std::min(std::max((right - left) * 0.5f + cardPad_, kCardWidth * 0.5f * s_), room);
    p.cards.push_back({middle - half, bottom - cardPad_, half * 2.0f, top - bottom + 2.0f * cardPad_});
  }
  for (const Item& item : items_) {
    const PixelRect rect{item.x - item.size.x * 0.5f, item.y - item.size.y * 0.5f, item.size.x, item.size.y};
    switch (item.extra) {
      case Item::Extra::KnockOut:
        p.knockOut = rect;
        p.knockOutSize = item.textSize;
        p.knockOutLines = knockOutLines_;
        continue;
      case Item::Extra::Finger: p.finger = rect; continue;
      case Item::Extra::Tip:
        p.tip = rect;
        p.tipSize = item.textSize;
        p.tipLines = tipLines_;
        continue;
      case Item::Extra::None: break;
    }
    if (item.image) p.images[item.image] = rect;
    if (!item.text) continue;
    TextPlace place;
    place.size = item.textSize;
    place.centred = item.text->align == platform::TextAlign::Center;
    place.anchor = Vec2(item.x, item.y);
    place.lines = item.lines;
    if (item.image && item.badge) place.anchor.x += rankWidth_ * 0.5f;
    if (!place.centred)
      place.anchor.x = item.image ? rect.left + std::max(rect.width * kLeftPadding, item.textSize * kTextPad * 0.5f)
                                  : rect.left;
    p.texts[item.text] = place;
  }
  return p;
}

}  // namespace

void ScreenLayout::Arrange(const platform::Engine& engine, const MatchSnapshot& snapshot, const LayoutTexts& texts,
                           UiCanvas& canvas) const {
  Arrangement a(font_, canvas, vibrationSwitch_);
  a.Gather(engine, snapshot, texts);
  a.Size();
  a.Flow();
  canvas.SetPlaces(a.Result(engine.sceneLoads()));
}

}  // namespace presentation
