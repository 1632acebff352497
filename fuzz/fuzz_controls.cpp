// Drives an edit control and a list box with message sequences taken from
// the input: typing, keys, selections, replacements, clicks, scrolling,
// clipboard, resizing and painting. Nothing may crash or read out of
// bounds, whatever the order and values.
#include <win/windows.h>

#include <cstring>
#include <string>

namespace {

// Decodes the fuzz input front to back without owning it. Past the end byte() yields 0 instead of
// failing, so an operation cut off by the end of the input still gets all its arguments; only
// more() reveals the end.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    // The length byte modulo 40 gives 0 to 39 characters, so 45 asks for 5, and fewer come back if
    // the input runs out. The bytes may include NUL, in which case callers passing c_str() hand
    // over only the part before it.
    std::string text() {
        size_t n = byte() % 40;
        std::string s;
        for (size_t i = 0; i < n && more(); ++i) s += static_cast<char>(byte());
        return s;
    }
};

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}

// The class is registered and the window created on the first call only; every later input shares
// this parent, which is not destroyed between runs.
HWND Parent() {
    static HWND parent = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "FuzzControlsParent";
        RegisterClass(&wc);
        return CreateWindow("FuzzControlsParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0,
                            nullptr);
    }();
    return parent;
}

const WPARAM kKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR,
                        VK_NEXT, VK_DELETE, VK_INSERT, VK_SPACE, VK_SHIFT, VK_CONTROL};

// Each step reads one operation byte: the high bit picks the list box over the edit control, and
// the value modulo 20 picks the message. For example 0x85 is 133, so the list box is the target
// and case 13 deletes a string. Cases that name edit or list directly ignore the high bit.
void Drive(HWND edit, HWND list, Reader& in) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(64, 48, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int steps = 0;
    // Every step consumes at least its operation byte, so the loop ends with the input; the cap of
    // 400 bounds the time spent on long inputs.
    while (in.more() && steps++ < 400) {
        uint8_t op = in.byte();
        HWND target = (op & 0x80) ? list : edit;
        switch (op % 20) {
            case 0: SendMessage(target, WM_CHAR, in.byte(), 1); break;
            case 1: SendMessage(target, WM_KEYDOWN, kKeys[in.byte() % std::size(kKeys)], 1); break;
            case 2: SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(in.word(), in.word())); break;
            case 3: {
                std::string t = in.text();
                SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(t.c_str()));
                break;
            }
            case 4: {
                std::string t = in.text();
                SetWindowText(edit, t.c_str());
                break;
            }
            case 5: {
                // Press and release share one point, while the move between them takes full words,
                // so a drag can go far outside the control.
                LPARAM at = MAKELPARAM(in.byte(), in.byte());
                SendMessage(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
                SendMessage(target, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(in.word(), in.word()));
                SendMessage(target, WM_LBUTTONUP, 0, at);
                break;
            }
            case 6: SendMessage(target, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(in.byte(), in.byte())); break;
            case 7: SendMessage(edit, EM_LINESCROLL, 0, MAKELPARAM(in.word(), in.word())); break;
            // Codes 0 to 8 span SB_LINEUP to SB_ENDSCROLL.
            case 8: SendMessage(target, WM_VSCROLL, in.byte() % 9, MAKELPARAM(in.word(), 0)); break;
            // The five messages from WM_CUT on are cut, copy, paste, clear and undo.
            case 9: SendMessage(edit, WM_CUT + in.byte() % 5, 0, 0); break;
            case 10: SendMessage(edit, EM_LIMITTEXT, in.word() % 200, 0); break;
            case 11: {
                char buffer[300];
                // EM_GETLINE reads its capacity from the first word of the buffer. It comes from
                // one byte, so it is at most 255 and stays within the 300 bytes.
                WORD room = static_cast<WORD>(in.byte());
                std::memcpy(buffer, &room, sizeof room);
                SendMessage(edit, EM_GETLINE, in.word(), reinterpret_cast<LPARAM>(buffer));
                SendMessage(edit, EM_LINELENGTH, in.word(), 0);
                SendMessage(edit, EM_LINEINDEX, in.word(), 0);
                break;
            }
            case 12: {
                std::string t = in.text();
                SendMessage(list, (op & 1) ? LB_ADDSTRING : LB_INSERTSTRING, in.word(),
                            reinterpret_cast<LPARAM>(t.c_str()));
                break;
            }
            case 13: SendMessage(list, LB_DELETESTRING, in.word(), 0); break;
            case 14: SendMessage(list, (op & 1) ? LB_SETCURSEL : LB_SETSEL, in.word(), in.word()); break;
            case 15: {
                std::string t = in.text();
                SendMessage(list, (op & 1) ? LB_FINDSTRING : LB_SELECTSTRING, in.word(),
                            reinterpret_cast<LPARAM>(t.c_str()));
                break;
            }
            case 16: MoveWindow(target, 0, 0, static_cast<int16_t>(in.byte()), static_cast<int16_t>(in.byte()), TRUE); break;
            case 17: SendMessage(target, WM_PAINT, dc, 0); break;
            case 18: SendMessage(target, (op & 1) ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0); break;
            case 19: {
                char buffer[300];
                // LB_GETTEXT takes no buffer size. The buffer suffices because case 12 adds
                // strings of at most 39 characters.
                SendMessage(list, LB_GETTEXT, in.word() % 8, reinterpret_cast<LPARAM>(buffer));
                int16_t items[8];
                SendMessage(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items));
                SendMessage(edit, WM_GETTEXT, in.byte(), reinterpret_cast<LPARAM>(buffer));
                break;
            }
        }
    }
    // The bitmap must be deselected before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const DWORD editStyles[] = {ES_AUTOHSCROLL, 0, ES_MULTILINE | WS_VSCROLL, ES_MULTILINE,
                                ES_MULTILINE | ES_AUTOHSCROLL | ES_CENTER, ES_PASSWORD, ES_UPPERCASE | ES_READONLY};
    const DWORD listStyles[] = {LBS_SORT | LBS_NOTIFY, LBS_EXTENDEDSEL | WS_VSCROLL, LBS_MULTIPLESEL,
                                LBS_USETABSTOPS | LBS_SORT | LBS_DISABLENOSCROLL | WS_VSCROLL};
    // One byte selects both styles, and the moduli must match the array lengths. For example 26
    // gives 26 % 7 = 5, ES_PASSWORD, and (26 >> 3) % 4 = 3, the tab-stop list. An empty input
    // takes the first style of each.
    uint8_t choice = in.byte();
    HWND parent = Parent();
    HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | editStyles[choice % 7], 0, 0, 120, 60,
                             parent, static_cast<HMENU>(1), 0, nullptr);
    HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | listStyles[(choice >> 3) % 4], 0, 0, 120,
                             60, parent, static_cast<HMENU>(2), 0, nullptr);
    Drive(edit, list, in);
    // Both controls are destroyed after each input, so their text, items and selection do not
    // carry over to the next one.
    DestroyWindow(edit);
    DestroyWindow(list);
    PlatformPumpMessages();
    return 0;
}
