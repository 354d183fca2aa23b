#pragma once

#include <QString>

class IOcrEngine;

// The "OcrOptions" switches of "UserSetting.ini" (0 or 1, default 0).
struct OcrOptions
{
    bool autoRotate = false;
    bool autoStraighten = false;
    bool autoCutHeadTail = false;
    bool autoRemark = false;
    bool comNotFoundDontAsk = false;

    static OcrOptions Read(const QString &iniPath);
    // The four switches of the options dialog (not the "don't ask" flag).
    void Write(const QString &iniPath) const;
    // "ComNotFoundDontAsk" = 0: the missing engine is reported again.
    static void ClearDontAsk(const QString &iniPath);
    // The switches a first start sets (cut head and tail, rotate on; remark and straighten
    // off) and "MakeDefParams" = 1, all in one write of the file; nothing when that key says
    // they were made before.
    static void MakeDefaults(const QString &iniPath);
};

// One recognition of a TIFF file: every page is read in the OCR language, and the texts are
// joined, each followed by three line ends; with page lines, each page's text comes after
// "----- Page N -----". The language code is the program's OCR language (9 English, 17
// Japanese, 18 Korean, 1028 traditional and 2052 simplified Chinese).
class COcrRecognition
{
public:
    enum Result { Done, Failed, EngineMissing };

    explicit COcrRecognition(IOcrEngine *engine);

    // The engine's name of a language code; "eng" for a code it does not know.
    static QString LanguageName(int code);

    // With straighten each page is first straightened (StraightenPage); with autoRotate it is
    // read in its four turns and the reading with the best confidence is kept. Done when the
    // file had at least one page.
    Result Recognize(const QString &path,
                     int languageCode,
                     bool pageLines,
                     bool autoRotate,
                     bool straighten,
                     QString *text);

private:
    IOcrEngine *m_engine;
};
