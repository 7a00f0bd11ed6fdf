/*
 * Checks how message boxes are answered when no user is there. A test pushes answers; a MessageBox
 * call takes the oldest one if the box has that button, and otherwise the box's default button is
 * the answer. Box and answer also go into a log. Unanswered showings of the same box are counted,
 * and at a limit the process exits, so that case runs in a child process. The helpers for button
 * sets, defaults and answer names need no platform.
 */
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "tests/support/u16.h"

namespace nesu::platform {
namespace {

using test::U;

TEST(MessageBoxes, AnswersComeFromTheQueueOrTheDefaultButton) {
    HeadlessPlatform p;
    MessageBoxParams quit{U("終了してもよろしいですか？"), U("終了"), MessageButtons::kYesNo, MessageIcon::kQuestion, 1};
    MessageBoxParams assert_box{u"Assert(x);", u"NESU", MessageButtons::kAbortRetryIgnore, MessageIcon::kStop, 0};
    MessageBoxParams notice{u"saved", u"", MessageButtons::kOk};

    EXPECT_EQ(p.dialogs().MessageBox(Owner::kMainWindow, quit), Answer::kNo);  // default: the second button
    p.PushAnswer(Answer::kYes);
    p.PushAnswer(Answer::kRetry);
    EXPECT_EQ(p.dialogs().MessageBox(Owner::kMainWindow, quit), Answer::kYes);
    EXPECT_EQ(p.dialogs().MessageBox(Owner::kNone, assert_box), Answer::kRetry);
    p.PushAnswer(Answer::kYes);  // a box without that button takes its default
    EXPECT_EQ(p.dialogs().MessageBox(Owner::kNone, notice), Answer::kOk);
    EXPECT_EQ(p.dialogs().MessageBox(Owner::kNone, assert_box), Answer::kAbort);
    // Retry and Cancel: Retry is the first button and the default.
    MessageBoxParams write_failed{u"write failed", U("エラー"), MessageButtons::kRetryCancel,
                                  MessageIcon::kExclamation, 0};
    EXPECT_EQ(p.dialogs().MessageBox(Owner::kMainWindow, write_failed), Answer::kRetry);
    p.PushAnswer(Answer::kCancel);
    EXPECT_EQ(p.dialogs().MessageBox(Owner::kMainWindow, write_failed), Answer::kCancel);
    p.PushAnswer(Answer::kIgnore);
    EXPECT_EQ(p.dialogs().MessageBox(Owner::kMainWindow, write_failed), Answer::kRetry);

    const auto& log = p.messageBoxes();
    // Eight calls so far, one entry for each in call order. Entry 3 is the notice box: it holds
    // Ok, the answer given, not the Yes that was pushed.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[1].box.caption, U("終了"));
    EXPECT_EQ(log[1].box.text, U("終了してもよろしいですか？"));
    EXPECT_EQ(log[1].answer, Answer::kYes);
    EXPECT_EQ(log[3].answer, Answer::kOk);
}

TEST(MessageBoxes, ABoxThatKeepsComingBackUnansweredInOneFrameEndsTheRunAsHung) {
    MessageBoxParams write_failed{u"write failed", U("エラー"), MessageButtons::kRetryCancel,
                                  MessageIcon::kExclamation, 0};
    MessageBoxParams other{u"another", U("エラー"), MessageButtons::kRetryCancel, MessageIcon::kExclamation, 0};
    {
        // A scripted answer, a frame or another box between two showings
        // starts the count again.
        HeadlessPlatform p;
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3 * HeadlessPlatform::kUnansweredBoxLimit; ++i) {
            // For a limit of 1000 the answers go to showings 0, 999, 1998 and 2997, so at most 998
            // in a row stay unanswered.
            if (i % (HeadlessPlatform::kUnansweredBoxLimit - 1) == 0) p.PushAnswer(Answer::kRetry);
            p.dialogs().MessageBox(Owner::kMainWindow, write_failed);
        }
        for (int i = 0; i < 3 * HeadlessPlatform::kUnansweredBoxLimit; ++i) {
            // A frame begins before showings 0, 999 and so on, which makes 999 showings in a
            // frame, one short of a limit of 1000.
            if (i % (HeadlessPlatform::kUnansweredBoxLimit - 1) == 0) p.clock().WaitForNextFrame();
            p.dialogs().MessageBox(Owner::kMainWindow, write_failed);
        }
        // For a limit of 1000 each box comes up 1500 times, but never twice in a row.
        for (int i = 0; i < 3 * HeadlessPlatform::kUnansweredBoxLimit; ++i)
            p.dialogs().MessageBox(Owner::kMainWindow, i % 2 ? write_failed : other);
        testing::internal::GetCapturedStderr();
    }
    // In this style the child starts the test program afresh and runs this test from its
    // beginning, the loops above included, before it reaches the endless one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HeadlessPlatform p;
            for (;;) p.dialogs().MessageBox(Owner::kMainWindow, write_failed);
        },
        testing::ExitedWithCode(HeadlessPlatform::kHungExitCode), "came back 1000 times without an answer");
}

TEST(MessageBoxes, ButtonSetsAndAnswerNames) {
    EXPECT_EQ(ButtonsOf(MessageButtons::kOk), std::vector<Answer>{Answer::kOk});
    EXPECT_EQ(ButtonsOf(MessageButtons::kYesNo), (std::vector<Answer>{Answer::kYes, Answer::kNo}));
    EXPECT_EQ(ButtonsOf(MessageButtons::kRetryCancel), (std::vector<Answer>{Answer::kRetry, Answer::kCancel}));
    EXPECT_EQ(DefaultAnswer({u"", u"", MessageButtons::kRetryCancel, MessageIcon::kNone, 1}), Answer::kCancel);
    EXPECT_EQ(DefaultAnswer({u"", u"", MessageButtons::kAbortRetryIgnore, MessageIcon::kNone, 2}), Answer::kIgnore);
    // Index 7 lies past the two buttons; the last one, No, is expected.
    EXPECT_EQ(DefaultAnswer({u"", u"", MessageButtons::kYesNo, MessageIcon::kNone, 7}), Answer::kNo);
    for (Answer a : {Answer::kOk, Answer::kCancel, Answer::kAbort, Answer::kRetry, Answer::kIgnore, Answer::kYes,
                     Answer::kNo}) {
        Answer back = Answer::kOk;
        // The result has to be checked too: back starts as Ok, so for that answer the comparison
        // alone would prove nothing.
        ASSERT_TRUE(ParseAnswer(AnswerName(a), back));
        EXPECT_EQ(back, a);
    }
    Answer unused;
    EXPECT_FALSE(ParseAnswer("maybe", unused));
}

}  // namespace
}  // namespace nesu::platform
