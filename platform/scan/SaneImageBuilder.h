#pragma once

#include <QByteArray>
#include <QImage>

// Puts a scan together from the frames a scanner sends: one grey or RGB frame, or three
// single-colour frames (three-pass scanners), of 1, 8 or 16 bits a sample. 16-bit samples
// are in the host's byte order and keep their upper 8 bits; 1-bit grey is line art (1 black),
// 1-bit colour samples are 1 for full intensity. Lines may be unknown in advance (hand
// scanners): the rows are counted from the bytes that came. The bytes come from a device, so
// every size is checked: a frame that claims or brings more than a picture may hold fails.
class CSaneImageBuilder
{
public:
    // The frame kinds, numbered as the scanner interface numbers them.
    enum Format { Gray = 0, Rgb = 1, Red = 2, Green = 3, Blue = 4 };
    struct Frame
    {
        int format = Gray;
        int bytesPerLine = 0;
        int pixelsPerLine = 0;
        int lines = -1; // -1: not known before the end
        int depth = 8;
    };

    bool BeginFrame(const Frame &frame);
    bool Append(const unsigned char *data, size_t size);
    // A grey (Format_Grayscale8) or colour (Format_RGB888) picture of the rows that came, at
    // the resolution given; null when nothing usable came.
    QImage Image(int dpi) const;

private:
    struct Channel
    {
        Frame frame;
        QByteArray bytes;
        bool used = false;
    };
    static int Sample(const Frame &frame, const uchar *row, int x, int component, int components);
    int Rows(const Channel &channel) const;

    Channel m_single; // a grey or RGB frame
    Channel m_colour[3];
    Channel *m_current = nullptr;
    bool m_failed = false;
};
