// Studio: what the live studio does with each event, tick and frame, with no
// window: its session (time, reloads, recording), the watch on CONFIG and
// the reloads it reads and judges off the frame's thread (ReloadWorker), the
// pace figures, the ball's figures for the panel and the chart, measured on
// a thread of their own while the frame draws, which are also each tick's
// check for the alarm (time_control.h). studio_app.cpp hands it
// the shell's events, clock and mouse motion, draws what panel() says and
// writes the picture it asks for; tests drive it the same way.
//
// The order of a loop's tick: handleEvent for each pending event, tick,
// the scene's frame, then panel() (which waits for the figures) and
// frameDone() once the overlay is drawn.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/input.h"
#include "core/input_event.h"
#include "core/pick_ray.h"
#include "lab/sphere_figures.h"
#include "math/camera.h"
#include "sim/sphere_grab.h"
#include "studio/ball_figures.h"
#include "studio/chart_history.h"
#include "studio/config_base.h"
#include "studio/config_reading.h"
#include "studio/config_watch.h"
#include "studio/panel_text.h"
#include "studio/panel_tuning.h"
#include "studio/reload_worker.h"
#include "studio/studio_context.h"
#include "studio/studio_session.h"
#include "studio/tick_meter.h"

class SceneState;

// What a face of the studio offers beyond the scene and the session. The
// native window has all of it; the page has no cursor to free (its controls
// take the mouse as they are), lists the keys itself, and has no threads:
// there the figures are measured and reloads read on the frame's thread.
// G's map, whose cells need threads, is the native face's own
// (studio_app.cpp, setting_map.h).
struct StudioFace {
  bool freeCursor = true;  // M
  bool keyList = true;     // K
  bool threads = true;     // the figures and reloads off the frame's thread
};

class Studio {
 public:
  // The scene's ball must be the one `start`, the start-up reading of
  // configPath, handed back, and its camera at its start; `watch` looks at
  // configPath and took its time before that reading (null: nothing watches
  // CONFIG, and only reload() reads it again). The studio's lines go to
  // `log`. A start without a verdict has its whole verdict formed off the
  // frame's thread; its line goes to the log when the first tick after that
  // takes it.
  Studio(SceneState& scene, const std::string& configPath, const ConfigReading& start,
         std::unique_ptr<ConfigWatch> watch, std::FILE* log, const StudioFace& face = StudioFace());
  ~Studio();
  Studio(const Studio&) = delete;
  Studio& operator=(const Studio&) = delete;

  // A key or button event: the session's path (recorded, quivel's table,
  // the studio's keys), then what the studio's keys ask of the studio: H the
  // panel, F5 a reload, F9 a recording of the ball as it stands and
  // Shift+F9 one from a fresh ball, seeded with nowMs (a millisecond
  // clock), F12 a picture, M the mouse for the panel, K the key list (M and
  // K where the face has them), C the camera home. Gives back what quivel's
  // table asks of the shell (quit, full screen) and the studio's action, for
  // a face to carry out what is its own (G's map).
  StudioEventResult handleEvent(const InputEvent& event, unsigned nowMs);

  // The grab, for a face's pointers (the native mouse is pointer 0; the
  // page gives each finger its own): a press at (x, y) of the picture,
  // pixels from its top left, takes the outer mass under it (false when
  // the ray meets no triangle, or every slot is held); a move drags that
  // grab's target; the release lets go. Escape lets go of every grab (and
  // quits only when none was held), and so does M taking the mouse back.
  // Recorded and logged by the session (studio_session.h).
  bool pointerDown(int pointer, double x, double y, const PictureShape& shape);
  bool pointerMove(int pointer, double x, double y, const PictureShape& shape);
  bool pointerUp(int pointer);
  // The grab's spring from the next tick on: the panel's sliders.
  void setGrabSpring(const GrabSpring& spring);
  const GrabSpring& grabSpring() const { return session_.grabSpring(); }

  // CONFIG read again (as F5 asks), or values changed in the panel
  // (panel_tuning.h): read or analysed off the frame's thread, then offered
  // and recorded as a reload at the first tick after that.
  void reload();
  void offerPanelChange(const PanelActions& change);
  // A reading of CONFIG or the panel's values is under way, not yet ready.
  bool reloading() const { return reloads_.working(); }
  // Save: the values in force written back to CONFIG (config_save.h), with
  // one line; the watch takes the saved file as seen, so it never comes
  // back as a reload. Refused, with its reason, over a CONFIG that differs
  // from what the studio last read of it (configBase), that it does not
  // understand or that is read-only.
  void save();
  // Save as: the eight values to a new quivel-studio-NNNN.cfg in the output
  // folder, whatever CONFIG holds; one line names it.
  void saveAs();
  // What the studio last read of CONFIG: the start-up's reading, then each
  // reload's. Until it is set, Save takes CONFIG as unread and refuses.
  void setConfigBase(const ConfigBase& base) { configBase_ = base; }
  // Whether the alarm pauses the ball (time_control.h); a change writes one
  // line. On at the start, unless the command line turned it off.
  void setAlarmPauses(bool pauses);
  // Where recordings go; empty (the default) is the working directory.
  void setOutputFolder(const std::string& folder) {
    session_.setOutputFolder(folder);
    outDir_ = folder;
  }

  // A due tick at nowMs with the mouse motion since the last one (pixels;
  // none while the mouse works the panel): a reading that is ready is
  // offered, a CONFIG changed since the watch's last look is sent to be read
  // (off this thread, for a later tick), the tick runs through the session,
  // and the figures of the ball it leaves are measured while the frame
  // draws. The chart starts afresh with a new ball.
  void tick(unsigned nowMs, int dx, int dy);

  bool panelShown() const { return panelShown_; }
  bool keyListShown() const { return keyListShown_; }
  // M frees the mouse for the panel: it steers nothing until M again.
  bool cursorFree() const { return cursorFree_; }
  // What the panel shows now: waits for the figures the last tick began
  // (and charts them once); call after the scene's frame is drawn. Its
  // configuration is the one the next tick has in force.
  PanelState panel(unsigned nowMs);
  const ChartHistory& chart() const { return figures_.chart(); }
  const TimeControl& time() const { return session_.time(); }
  const StudioSession& session() const { return session_; }
  // How long the last tick took to measure the figures where they are
  // measured on its own thread (no thread to be had), in ms; else about 0.
  double measureMs() const { return measureMs_; }
  // The overlay is drawn: the frame's time goes to the next panel.
  void frameDone();
  // True once after F12: the frame just drawn is to be written as a picture.
  bool takePictureRequest();
  // The program ends: an open recording gets its end line.
  void quit(unsigned nowMs);

 private:
  void checkVerdict(const SphereConfig& config, const std::string& origin);
  void takeVerdict(const ReloadResult& judged);
  void toggleRecording(unsigned nowMs, bool fromState);
  void toggleShown(bool& shown, const char* on, const char* off);
  void takeFigures() { figures_.take(session_.time()); }

  using Clock = std::chrono::steady_clock;

  // The scene and the log, held here alone: the session and its time
  // control are handed this.
  StudioContext context_;
  std::string configPath_;
  ConfigBase configBase_;
  std::string outDir_;  // where Save as writes
  std::unique_ptr<ConfigWatch> watch_;
  StudioFace face_;
  StudioSession session_;
  ReloadWorker reloads_;  // reads and judges CONFIG off the frame's thread
  TickMeter meter_;
  bool panelShown_ = true;
  bool keyListShown_ = false;
  bool cursorFree_ = false;
  bool pictureWanted_ = false;
  Camera cameraStart_;  // where C puts the camera back
  // The figures of the ball as it stands, shared by the chart, the panel
  // and the alarm, measured while the scene draws the frame; panel() takes
  // them before anything can change the ball again.
  BallFigures figures_;
  Clock::time_point frameStart_;
  double measureMs_ = 0.0;
};
