#include "app/WindowLayout.h"

namespace camfw::app {
namespace {

struct Layout {
  double windowHeight;
  double textX, textY;
  double buttonX, buttonY;
};

// Window sizes and control origins in lower-left-origin coordinates.
constexpr double kWindowWidth = 440;
constexpr Layout kLarge{300, 20, -30, 120, 30};
constexpr Layout kCompactRaised{160, 20, 10, 120, 10};
constexpr Layout kCompactLowered{160, 20, -10, 120, 10};

}  // namespace

void layOutWindow(bool large, bool needButton, ui::Window* window, ui::TextField* text, ui::Button* button) {
  const Layout& layout = large ? kLarge : (needButton ? kCompactRaised : kCompactLowered);
  if (window) {
    ui::Rect frame = window->frame();
    // The top edge stays where it is (y grows upward): the window grows and shrinks at the bottom.
    frame.y += frame.height - layout.windowHeight;
    frame.width = kWindowWidth;
    frame.height = layout.windowHeight;
    window->setFrame(frame, true, true);
  }
  if (text) {
    ui::Rect frame = text->frame();
    frame.x = layout.textX;
    frame.y = layout.textY;
    text->setFrame(frame);
  }
  if (button) {
    ui::Rect frame = button->frame();
    frame.x = layout.buttonX;
    frame.y = layout.buttonY;
    button->setFrame(frame);
  }
}

void bindWindowLayout(Presenter& presenter) {
  presenter.layOut = [&presenter](bool large, bool needButton) {
    const WindowControls& c = presenter.controls;
    layOutWindow(large, needButton, c.window, c.progressText, c.button_update);
  };
}

}  // namespace camfw::app
