#include "platform/files/json_text.h"

#include <vector>

#include "platform/files/text_file.h"

namespace platform {

namespace {

using nlohmann::json;

// Builds the document as the library's own reader does, and knows at every moment the path of
// the value being read.
class PathTrackingReader : public nlohmann::json_sax<json> {
 public:
  explicit PathTrackingReader(JsonText& out) : out_(out) {}

  bool null() override { return Add(json()); }
  bool boolean(bool v) override { return Add(json(v)); }
  bool number_integer(number_integer_t v) override { return Add(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Add(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return Add(json(v)); }
  bool string(string_t& v) override { return Add(json(std::move(v))); }
  bool binary(binary_t& v) override { return Add(json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return Open(json::object()); }
  bool key(string_t& k) override {
    open_.back().key = std::move(k);
    open_.back().hasKey = true;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(json::array()); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t, const std::string& lastToken, const nlohmann::detail::exception& e) override {
    out_.path = Path();
    if (e.id == 406) {
      out_.reason = "the number " + Excerpt(lastToken, 40) + " is out of range";
    } else {
      std::string what = e.what();
      // The library's text starts with its own tag, "[json.exception.parse_error.101] ".
      if (const auto tag = what.find("] "); what.rfind("[json.", 0) == 0 && tag != std::string::npos)
        what.erase(0, tag + 2);
      out_.reason = "not valid JSON: " + Excerpt(what, 200);
    }
    return false;
  }

 private:
  void TooDeep() {
    out_.path = Path();
    out_.reason = "nested deeper than " + std::to_string(JsonText::kMaxDepth) + " levels";
  }

  struct Container {
    json* value;
    std::string key;  // the member being read
    bool hasKey = false;
    std::size_t index = 0;  // the entry being read
  };

  // Where the next value goes; its path is Path().
  json* Place(json v) {
    if (open_.empty()) {
      out_.value = std::move(v);
      return &out_.value;
    }
    Container& top = open_.back();
    if (top.value->is_array()) {
      top.value->push_back(std::move(v));
      ++top.index;
      return &top.value->back();
    }
    json& slot = (*top.value)[top.key];
    slot = std::move(v);
    return &slot;
  }

  bool Add(json v) {
    Place(std::move(v));
    return true;
  }

  bool Open(json container) {
    if (open_.size() >= JsonText::kMaxDepth) {
      TooDeep();
      return false;
    }
    open_.push_back({Place(std::move(container)), {}, false, 0});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  std::string Path() const {
    std::string path = "$";
    for (std::size_t i = 0; i < open_.size(); ++i) {
      const Container& o = open_[i];
      // An open entry was counted when it began; the value being read is counted after.
      const bool entryIsOpen = i + 1 < open_.size();
      if (o.value->is_array())
        path += "[" + std::to_string(entryIsOpen ? o.index - 1 : o.index) + "]";
      else if (o.hasKey)
        path += "." + Excerpt(o.key, 40);
    }
    // Deep nesting of long keys still makes one short line.
    return Excerpt(path, 120);
  }

  JsonText& out_;
  std::vector<Container> open_;
};

}  // namespace

JsonText JsonText::Parse(const std::string& text) {
  JsonText result;
  PathTrackingReader reader(result);
  result.ok = json::sax_parse(text, &reader);
  if (!result.ok) result.value = json();
  return result;
}

}  // namespace platform
