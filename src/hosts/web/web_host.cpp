#include "hosts/web/web_host.h"

#include <emscripten/emscripten.h>

namespace hosts {

namespace {

PlayOptions WithTrace(PlayOptions play, std::ostream* trace) {
  play.session.trace = trace;
  return play;
}

// The page hides its loading bar when the first frame shows.
EM_JS(void, TellPageFirstFrame, (), {
  if (Module["onFirstFrame"]) Module["onFirstFrame"]();
});

}  // namespace

WebHost::WebHost(WebOptions options)
    : options_(std::move(options)),
      window_(options_.canvas),
      play_(WithTrace(options_.play, options_.pageTrace ? &trace_ : nullptr)),
      storage_(options_.play.session.dataDir) {}

WebHost::~WebHost() { play_.DetachWindow(); }

bool WebHost::OpenCanvas(std::string* problem) {
  if (!window_.Open(problem)) return false;
  // Phones have GPUs: edges are smoothed wherever the browser gives a multisampled target.
  return play_.AttachWindow(window_, true, problem);
}

void WebHost::Run() {
  play_.Start();
  clock_ = FrameClock(CanvasWindow::Now());
  // 0 frames per second: one frame per display refresh (requestAnimationFrame), which stops
  // while the tab is hidden.
  emscripten_set_main_loop_arg(&WebHost::OnRefresh, this, 0, false);
}

void WebHost::OnRefresh(void* self) { static_cast<WebHost*>(self)->Refresh(); }

void WebHost::Refresh() {
  const double now = CanvasWindow::Now();
  // A display faster than the game's cap skips its extra refreshes.
  if (!clock_.Due(now)) return;
  const float seconds = clock_.Tick(now);

  window_.FollowPageSize();
  const bool wasPaused = play_.paused();
  play_.PlayFrame(seconds);
  storage_.SaveChanges();
  // A hidden tab may never come back: what it holds is stored as it goes.
  if (play_.paused() && !wasPaused) BrowserStorage::Save();

  if (stats_.frames == 0) {
    firstFrameAt_ = now;
    TellPageFirstFrame();
  }
  ++stats_.frames;
  stats_.busy += CanvasWindow::Now() - now;
  stats_.span = now - firstFrameAt_;
}

std::string WebHost::TakeTrace() {
  std::string text = trace_.str();
  trace_.str({});
  return text;
}

}  // namespace hosts
