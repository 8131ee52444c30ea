#include "hosts/web/web_audio.h"

#include <algorithm>

#include "platform/audio/mixer.h"

// The page's side, in web_audio.js.
extern "C" {
void page_audio_listen(int mixerRate);
int page_audio_wanted();
void page_audio_feed(const float* samples, int frames);
}

namespace hosts {

namespace {
// The most sound one frame renders [seconds]: the stream's own limit.
constexpr double kMostAtOnce = 0.3;
}  // namespace

WebAudio::WebAudio(int sampleRate) : sampleRate_(sampleRate) { page_audio_listen(sampleRate); }

void WebAudio::Feed(platform::Mixer& mixer) {
  const int wanted = page_audio_wanted();
  if (wanted < 0) {
    // Nobody hears them: a knock-out from before the unlock must not sound later.
    mixer.StopSounds();
    return;
  }
  const int frames = std::min(wanted, static_cast<int>(kMostAtOnce * sampleRate_));
  if (frames == 0) return;
  buffer_.resize(static_cast<std::size_t>(frames) * 2);
  mixer.Render(buffer_.data(), frames);
  page_audio_feed(buffer_.data(), frames);
}

}  // namespace hosts
