#pragma once
// What a scripted run of the viewer does besides what a user does (build/scripted/Lintrel
// only, never the program in build/bin): read from the environment, for tests.
//
//   ORVANE_TEST_ANSWER=N      every message box is answered with N (IDYES 6, IDNO 7)
//   ORVANE_QUIT_AFTER_MS=N    the program ends N ms after its main window shows

namespace ViewerScript {
// Answers the message boxes; called before the application starts.
void AnswerMessageBoxes();
// Ends the program when asked; called once the main window shows.
void QuitWhenAsked();
} // namespace ViewerScript
