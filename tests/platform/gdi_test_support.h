// Shared pieces of the GDI tests: a colour or monochrome bitmap in a memory
// DC to draw on, and pixel pictures of small areas, so that a test can
// state which pixels a call touched as rows of characters.
#ifndef TESTS_PLATFORM_GDI_TEST_SUPPORT_H
#define TESTS_PLATFORM_GDI_TEST_SUPPORT_H

#include <win/windows.h>

#include <gtest/gtest.h>

#include <string>

namespace gditest {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC holding a bitmap of its own, filled white; everything is
// deleted at the end.
class Canvas {
public:
    Canvas(int width, int height, bool mono = false) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(0);
        bitmap_ = mono ? CreateBitmap(static_cast<int16_t>(width), static_cast<int16_t>(height), 1, 1, nullptr)
                       : CreateBitmap(static_cast<int16_t>(width), static_cast<int16_t>(height), 1, 32, nullptr);
        old_ = SelectObject(dc_, bitmap_);
        Clear(kWhite);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void Clear(COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        RECT all{0, 0, static_cast<int16_t>(width_), static_cast<int16_t>(height_)};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }

    COLORREF At(int x, int y) const { return GetPixel(dc_, static_cast<int16_t>(x), static_cast<int16_t>(y)); }

    // One character per pixel of [left, right) x [top, bottom): '#' black,
    // '.' white, 'r' red, 'b' blue, '?' anything else; rows end with '\n'.
    std::string Picture(int left, int top, int right, int bottom) const {
        std::string out;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                COLORREF c = At(x, y);
                out += c == kBlack ? '#' : c == kWhite ? '.' : c == kRed ? 'r' : c == kBlue ? 'b' : '?';
            }
            out += '\n';
        }
        return out;
    }
    std::string Picture() const { return Picture(0, 0, width_, height_); }

    // Pixels that are not white.
    int Inked(int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (At(x, y) != kWhite) ++n;
        return n;
    }
    int Inked() const { return Inked(0, 0, width_, height_); }

    // The smallest rectangle holding every pixel that is not white.
    RECT InkBox() const {
        RECT r{static_cast<int16_t>(width_), static_cast<int16_t>(height_), 0, 0};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (At(x, y) != kWhite) {
                    r.left = std::min<int16_t>(r.left, static_cast<int16_t>(x));
                    r.top = std::min<int16_t>(r.top, static_cast<int16_t>(y));
                    r.right = std::max<int16_t>(r.right, static_cast<int16_t>(x + 1));
                    r.bottom = std::max<int16_t>(r.bottom, static_cast<int16_t>(y + 1));
                }
        return r;
    }

private:
    int width_, height_;
    HDC dc_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ old_ = 0;
};

// Selects an object for the life of the scope and deletes it afterwards.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
    ~Selected() {
        SelectObject(dc_, old_);
        DeleteObject(object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
};

// Rows joined with '\n', for writing expected pictures.
inline std::string Rows(std::initializer_list<const char*> rows) {
    std::string out;
    for (const char* r : rows) {
        out += r;
        out += '\n';
    }
    return out;
}

}  // namespace gditest

#endif
