// Made-up SDL events through the window's translation: no display needed.
#if QK_HAVE_WINDOW
#include "platform/window/module/translate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qk::window {
namespace {

SDL_Event Key(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event Text(const char* s) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, s, sizeof e.text.text - 1);
  return e;
}

SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// Feeds a run of events as one batch, the way the module drains its queue.
std::vector<WindowEvent> Feed(Translator& t, std::initializer_list<SDL_Event> events) {
  std::vector<WindowEvent> out;
  WindowEvent buf[3];
  for (const SDL_Event& e : events) {
    int n = Translate(t, e, buf);
    out.insert(out.end(), buf, buf + n);
  }
  int n = Flush(t, buf);
  out.insert(out.end(), buf, buf + n);
  return out;
}

TEST(WindowTranslate, KeysThatTypeNothingByPositionAndSymbol) {
  struct Case {
    SDL_Scancode sc;
    SDL_Keycode sym;
    PcKey want;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, PcKey::Escape},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, PcKey::Return},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, PcKey::Backspace},
      {SDL_SCANCODE_HOME, SDLK_HOME, PcKey::Home},
      {SDL_SCANCODE_UP, SDLK_UP, PcKey::Up},
      {SDL_SCANCODE_F1, SDLK_F1, PcKey::F1},
      {SDL_SCANCODE_F10, SDLK_F10, PcKey::F10},
      {SDL_SCANCODE_F12, SDLK_F12, PcKey::F12},
      // The keypad is the keypad whether NumLock gives digits or not.
      {SDL_SCANCODE_KP_7, SDLK_KP_7, PcKey::Kp7},
      {SDL_SCANCODE_KP_7, SDLK_HOME, PcKey::Kp7},
      {SDL_SCANCODE_KP_0, SDLK_INSERT, PcKey::Kp0},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, PcKey::KpEnter},
      {SDL_SCANCODE_KP_EQUALS, SDLK_KP_EQUALS, PcKey::KpEqual},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, PcKey::KpPlus},
      // Henkan reports no symbol on many layouts.
      {SDL_SCANCODE_INTERNATIONAL4, SDLK_UNKNOWN, PcKey::Henkan},
  };
  for (const Case& c : cases) {
    Translator t{};
    auto out = Feed(t, {Key(SDL_KEYDOWN, c.sc, c.sym)});
    ASSERT_EQ(out.size(), 1u) << c.sym;
    EXPECT_EQ(out[0].kind, WindowEvent::Key) << c.sym;
    EXPECT_EQ(out[0].key, c.want) << c.sym;
  }
}

TEST(WindowTranslate, CharacterKeyTakesTheTextItTyped) {
  Translator t{};
  // SHIFT+2 on a US keyboard: the key is "2", the text "@".
  auto out = Feed(t, {Key(SDL_KEYDOWN, SDL_SCANCODE_2, SDLK_2, KMOD_LSHIFT), Text("@")});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, WindowEvent::Char);
  EXPECT_EQ(out[0].ch, '2');
  EXPECT_EQ(out[0].typed, '@');

  // Ctrl+C types no text: the key goes alone once the queue is empty.
  out = Feed(t, {Key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].ch, 'c');
  EXPECT_EQ(out[0].typed, 0);
  EXPECT_TRUE(out[0].ctrl);

  // Two keys in one batch, the first without text, stay in order.
  out = Feed(t, {Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_LALT), Key(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b),
                 Text("b")});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].ch, 'a');
  EXPECT_TRUE(out[0].alt);
  EXPECT_EQ(out[1].ch, 'b');
  EXPECT_EQ(out[1].typed, 'b');
}

TEST(WindowTranslate, InputMethodTextArrivesAsText) {
  Translator t{};
  const char* kAi = "\xE3\x81\x82\xE3\x81\x84";  // U+3042 U+3044
  auto out = Feed(t, {Text(kAi)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, WindowEvent::Text);
  EXPECT_STREQ(out[0].text, kAi);
}

TEST(WindowTranslate, ShiftIsTheStateOfBothShiftKeys) {
  Translator t{};
  auto out = Feed(t, {Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT),
                      Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, 1),  // auto-repeat
                      Key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT),
                      Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0].down);
  EXPECT_TRUE(out[1].down);
  EXPECT_TRUE(out[2].down) << "the right SHIFT is still held";
  out = Feed(t, {Key(SDL_KEYUP, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0].down);

  // A SHIFT held when the focus leaves is never seen released.
  Feed(t, {Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)});
  out = Feed(t, {Window(SDL_WINDOWEVENT_FOCUS_LOST)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, WindowEvent::Shift);
  EXPECT_FALSE(out[0].down);
}

TEST(WindowTranslate, PointerAndButtonsInScreenPixels) {
  Translator t{};
  auto out = Feed(t, {Motion(100, 50), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 101, 51),
                      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 101, 51),
                      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 101, 51),
                      Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 102, 52), Motion(-5, 700)});
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].buttons, 0);
  EXPECT_EQ(out[1].buttons, 1);
  EXPECT_EQ(out[2].buttons, 3);
  EXPECT_EQ(out[3].buttons, 2);
  EXPECT_EQ(out[3].x, 102);
  // The bars around a scaled screen are off the screen's pixels.
  EXPECT_EQ(out[4].x, 0);
  EXPECT_EQ(out[4].y, 399);
  EXPECT_EQ(out[4].buttons, 2);

  // Buttons held when the focus leaves are let go where the pointer was.
  out = Feed(t, {Window(SDL_WINDOWEVENT_FOCUS_LOST)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, WindowEvent::Pointer);
  EXPECT_EQ(out[0].buttons, 0);
  EXPECT_EQ(out[0].y, 399);
}

TEST(WindowTranslate, ScaledWindowPixelsBecomeScreenPixels) {
  // A 2x screen in a window 40 pixels wider and 20 taller than it.
  Placement p{2, 20, 10};
  struct Case {
    int wx, wy, x, y;
  } cases[] = {{20, 10, 0, 0},     {21, 11, 0, 0},     {22, 12, 1, 1},   {1299, 809, 639, 399},
               {1300, 810, 639, 399}, {5, 3, 0, 0}, {19, 9, 0, 0}, {420, 210, 200, 100}};
  for (const Case& c : cases) {
    int x, y;
    WindowToScreen(p, c.wx, c.wy, &x, &y);
    EXPECT_EQ(x, c.x) << c.wx;
    EXPECT_EQ(y, c.y) << c.wy;
  }
  Translator t{};
  t.place = p;
  auto out = Feed(t, {Motion(421, 211)});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].x, 200);
  EXPECT_EQ(out[0].y, 100);
}

TEST(WindowTranslate, WindowEvents) {
  Translator t{};
  auto out = Feed(t, {Window(SDL_WINDOWEVENT_CLOSE), Window(SDL_WINDOWEVENT_EXPOSED), Window(SDL_WINDOWEVENT_MOVED)});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, WindowEvent::Close);
  EXPECT_EQ(out[1].kind, WindowEvent::Redraw);
  // The process's own quit request (a signal) is no close of the window.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_TRUE(Feed(t, {quit}).empty());
}

}  // namespace
}  // namespace qk::window
#endif
