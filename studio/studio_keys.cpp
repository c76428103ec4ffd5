#include "studio/studio_keys.h"

#include "app/scene.h"
#include "app/sdl_event.h"
#include "studio/time_control.h"

StudioEventResult applyStudioEvent(const SDL_Event& event, InputState& input, Scene& scene,
                                   TimeControl& time) {
  StudioEventResult result;
  InputEvent ours;
  if (toInputEvent(event, &ours)) {
    result.quivel = applyEvent(input, ours, *scene.sphere);
  }
  if (event.type != SDL_KEYDOWN) {
    return result;
  }
  switch (event.key.keysym.sym) {
    case SDLK_p:
      time.togglePause();
      break;
    case SDLK_o:
      time.requestStep();
      break;
    case SDLK_r:
      time.reset();
      break;
    case SDLK_h:
      result.studio = StudioAction::TogglePanel;
      break;
    case SDLK_F5:
      result.studio = StudioAction::Reload;
      break;
    case SDLK_F9:
      result.studio = StudioAction::Record;
      break;
    case SDLK_F12:
      result.studio = StudioAction::Screenshot;
      break;
    default:
      break;
  }
  return result;
}
