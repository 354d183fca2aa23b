/*
 * Keeps the OCR switches in an INI file and turns a TIFF file into text with the OCR engine.
 * Recognize checks that the engine offers the language, loads the whole file, then takes the pages
 * in order: decode, straighten if asked, read in one or four turns, append the best reading. It
 * does not look at the stored switches itself; they reach it as arguments.
 */
#include "OcrRecognition.h"

#include "common/IniFile.h"
#include "platform/image/TiffCodec.h"
#include "platform/ocr/OcrEngine.h"
#include "platform/ocr/PageStraightener.h"
#include "platform/settings/PrivateProfile.h"

#include <QFile>
#include <QTransform>

#include <utility>

namespace {
const auto kSection = u"OcrOptions";
// A fax file is a few megabytes at most; a larger one is not read into memory.
constexpr qint64 kMaxFile = 256 * 1024 * 1024;
} // namespace

OcrOptions OcrOptions::Read(const QString &iniPath)
{
    CIniFile ini;
    ini.SetPathName(iniPath);
    OcrOptions o;
    o.autoRotate = ini.GetUInt(kSection, u"AutoRotate", 0) != 0;
    o.autoStraighten = ini.GetUInt(kSection, u"AutoStraighten", 0) != 0;
    o.autoCutHeadTail = ini.GetUInt(kSection, u"AutoCutHeadTail", 0) != 0;
    o.autoRemark = ini.GetUInt(kSection, u"AutoRemark", 0) != 0;
    o.comNotFoundDontAsk = ini.GetUInt(kSection, u"ComNotFoundDontAsk", 0) != 0;
    return o;
}

void OcrOptions::Write(const QString &iniPath) const
{
    CIniFile ini;
    ini.SetPathName(iniPath);
    ini.WriteInt(kSection, u"AutoRotate", autoRotate ? 1 : 0);
    ini.WriteInt(kSection, u"AutoStraighten", autoStraighten ? 1 : 0);
    ini.WriteInt(kSection, u"AutoCutHeadTail", autoCutHeadTail ? 1 : 0);
    ini.WriteInt(kSection, u"AutoRemark", autoRemark ? 1 : 0);
}

void OcrOptions::ClearDontAsk(const QString &iniPath)
{
    CIniFile ini;
    ini.SetPathName(iniPath);
    ini.WriteInt(kSection, u"ComNotFoundDontAsk", 0);
}

void OcrOptions::MakeDefaults(const QString &iniPath)
{
    // The key read as CIniFile::GetBool reads it.
    const auto made = [](const std::optional<QString> &value) {
        return CIniFile::ParseBool(value.value_or(QString()), FALSE) != 0;
    };
    // Every later start only reads.
    if (made(ReadProfileValue(iniPath, kSection, u"MakeDefParams")))
        return;
    UpdateProfileDocument(iniPath, [&](IniDocument &doc) {
        // Another program may have made them since the look above.
        if (made(doc.value(kSection, u"MakeDefParams")))
            return false;
        const std::pair<const char16_t *, const char16_t *> defaults[] = {
            {u"AutoCutHeadTail", u"1"},
            {u"AutoRemark", u"0"},
            {u"AutoRotate", u"1"},
            {u"AutoStraighten", u"0"},
            {u"MakeDefParams", u"1"},
        };
        bool ok = true;
        // setValue stands before ok so that each key is still tried after one has failed; with the
        // operands swapped, the first failure would skip the rest.
        for (const auto &[key, value] : defaults)
            ok = doc.setValue(kSection, key, value) && ok;
        return ok;
    });
}

COcrRecognition::COcrRecognition(IOcrEngine *engine)
    : m_engine(engine)
{}

QString COcrRecognition::LanguageName(int code)
{
    // An unlisted code is not an error here: 9 and, say, 5 both end in the default branch and read
    // as "eng".
    switch (code) {
    case 17:
        return QStringLiteral("jpn");
    case 18:
        return QStringLiteral("kor");
    case 1028:
        return QStringLiteral("chi_tra");
    case 2052:
        return QStringLiteral("chi_sim");
    default:
        return QStringLiteral("eng");
    }
}

COcrRecognition::Result COcrRecognition::Recognize(const QString &path,
                                                   int languageCode,
                                                   bool pageLines,
                                                   bool autoRotate,
                                                   bool straighten,
                                                   QString *text)
{
    text->clear();
    const QString language = LanguageName(languageCode);
    // An engine that lacks the language counts as missing too. This comes before the file is
    // touched, so a bad path is not noticed in that case.
    if (!m_engine || !m_engine->Languages().contains(language))
        return EngineMissing;
    QFile file(path);
    // The size is checked before readAll allocates; a file of exactly 268435456 bytes still
    // passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFile)
        return Failed;
    const QByteArray bytes = file.readAll();
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    int pages = 0;
    // pages is 0 until the first decode fills it in, so the i == 0 term gets the loop started. For
    // a file of three pages, i then runs 0, 1, 2.
    for (int i = 0; i == 0 || i < pages; ++i) {
        TiffPage page;
        QString error;
        if (!TiffDecode(data, size_t(bytes.size()), i, page, pages, error)) {
            if (pages < 1)
                return Failed;
            // The skipped page adds neither a page line nor line ends, but later pages keep their
            // numbers: with page 2 damaged, Page 1 is followed by Page 3.
            continue; // a damaged page reads as empty; the others still count
        }
        if (straighten)
            page.image = StraightenPage(page.image);
        OcrResult best;
        bool read = false;
        // Turn 0 is the page as it stands; turns 1 to 3 are 90, 180 and 270 degrees, each made
        // from the same, possibly straightened, image.
        for (int turn = 0; turn < (autoRotate ? 4 : 1); ++turn) {
            const QImage image = turn ? page.image.transformed(QTransform().rotate(90 * turn))
                                      : page.image;
            OcrResult r;
            QString why;
            // The read flag lets the first successful reading in whatever its confidence. After
            // that only a strictly better one replaces it: with 60, 82, 82, 40 the second turn is
            // kept.
            if (m_engine->Recognize(image, language, &r, &why)
                && (!read || r.confidence > best.confidence)) {
                best = r;
                read = true;
            }
        }
        if (pageLines)
            *text += QStringLiteral("----- Page %1 -----\r\n").arg(i + 1);
        QString pageText = best.text;
        // Folding CR LF to LF first keeps the next replacement from turning an existing CR LF into
        // CR CR LF.
        pageText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        pageText.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        *text += pageText + QStringLiteral("\r\n\r\n\r\n");
    }
    // Done tells that the file had pages, not that text was found; a page with no successful
    // reading adds empty text.
    return pages > 0 ? Done : Failed;
}
