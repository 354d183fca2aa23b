#pragma once
// What a scripted run of the viewer does besides what a user does (build/scripted/Lintrel
// only, never the program in build/bin): read from the environment, for tests.
//
//   ORVANE_TEST_ANSWER=N      every message box is answered with N (IDYES 6, IDNO 7)
//   ORVANE_QUIT_AFTER_MS=N    the program ends N ms after its main window shows
//   ORVANE_CLOSE_DIALOG_WHEN=FILE
//                             once FILE exists, the dialog shown then or the first shown after
//                             (an option dialog of the command line) is closed as by its Cancel;
//                             30 s after the start, whatever dialog is shown
//   ORVANE_VIEWER_SHOT=FILE   once the window shows a page (at most 30 s), one line goes to
//                             FILE: "pages=N width=W height=H ink=K", K the dark pixels of the
//                             page view as it is painted; then the program ends

class CFrameUiHost;

namespace ViewerScript {
// Answers the message boxes; called before the application starts.
void AnswerMessageBoxes();
// Closes the dialog shown when asked; called before the application starts.
void CloseDialogWhenAsked();
// Ends the program when asked; called once the main window shows.
void QuitWhenAsked();
// Reports the page the window shows when asked; called once the main window shows.
void ReportShownPage(CFrameUiHost &host);
} // namespace ViewerScript
