#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/headless/headless_platform.h"

namespace nesu::platform {
namespace {

std::vector<EventType> Drain(Window& w) {
    std::vector<EventType> types;
    Event e;
    while (w.PollEvent(e)) types.push_back(e.type);
    return types;
}

TEST(EventQueue, EventsComeInTheOrderTheyHappened) {
    HeadlessPlatform p;
    ASSERT_TRUE(p.window().Create({u"title"}));
    p.Command(40003);
    p.Type(u"あ");
    p.MovePointer(10, 20);
    p.LeavePointer();
    p.RequestClose();
    p.SetActive(false);
    p.SetActive(false);  // no change, no event
    p.SetActive(true);
    p.Quit();
    EXPECT_EQ(Drain(p.window()),
              (std::vector<EventType>{EventType::kPaint, EventType::kCommand, EventType::kChar, EventType::kPointerMove,
                                      EventType::kPointerLeave, EventType::kClose, EventType::kDeactivate,
                                      EventType::kActivate, EventType::kQuit}));
}

TEST(EventQueue, TheProgramsOwnCommandQueuesBehindTheWaitingEventsEvenForAGreyedItem) {
    HeadlessPlatform p;
    Menu menu({MenuEntry::Popup(u"S", {MenuEntry::Item(40001, u"F")})});
    menu.Enable(40001, false);
    p.window().SetMenu(&menu);
    p.Command(40001);  // the player cannot choose the greyed item
    p.Type(u"a");
    p.window().PostCommand(40001);
    Event e;
    ASSERT_TRUE(p.window().PollEvent(e));
    EXPECT_EQ(e.type, EventType::kChar);
    ASSERT_TRUE(p.window().PollEvent(e));
    EXPECT_EQ(e.type, EventType::kCommand);
    EXPECT_EQ(e.command, 40001);
    EXPECT_FALSE(p.window().PollEvent(e));
}

// The program's pump, as the frame loop runs it: a command may run a
// nested pump, and an exception may come out of that nested pump.
struct Pump {
    Window& window;
    std::vector<int> seen;
    void Run() {
        Event e;
        while (window.PollEvent(e)) Dispatch(e);
    }
    void Dispatch(const Event& e) {
        if (e.type != EventType::kCommand) return;
        seen.push_back(e.command);
        if (e.command == 1) Run();  // a command that runs frames
        if (e.command == 3) throw std::runtime_error("quit from inside");
    }
};

TEST(EventQueue, ANestedPumpTakesTheFollowingEventsAndAnExceptionLeavesTheRest) {
    HeadlessPlatform p;
    for (int id : {1, 2, 3, 4, 5}) p.Command(id);
    Pump pump{p.window(), {}};
    EXPECT_THROW(pump.Run(), std::runtime_error);
    EXPECT_EQ(pump.seen, (std::vector<int>{1, 2, 3}));
    pump.Run();  // the next frame goes on with what was left
    EXPECT_EQ(pump.seen, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(EventQueue, WaitingWhileInactiveTakesTheNextScriptedEventAtOnce) {
    HeadlessPlatform p;
    ScriptParseResult s = ParseScript(
        "0 deactivate\n"
        "300 answer yes\n"  // not an event: the wait goes on past it
        "500 activate\n",
        "");
    ASSERT_TRUE(s.ok) << s.error;
    p.LoadScript(s.entries);
    EXPECT_EQ(Drain(p.window()), std::vector<EventType>{EventType::kDeactivate});
    EXPECT_FALSE(p.active());
    p.window().WaitEvent();
    EXPECT_EQ(p.frame(), 500u);
    EXPECT_EQ(p.elapsedMicros(), 500u * kFramePeriodMicros);
    EXPECT_EQ(Drain(p.window()), std::vector<EventType>{EventType::kActivate});

    // With nothing left to come, waiting asks the program to quit.
    p.SetActive(false);
    Drain(p.window());
    p.window().WaitEvent();
    EXPECT_EQ(Drain(p.window()), std::vector<EventType>{EventType::kQuit});
    EXPECT_EQ(p.frame(), 500u);
}

}  // namespace
}  // namespace nesu::platform
