// The dialog item calls: texts, numbers, messages and check states of the
// controls of a dialog, found by id.
#include "dialogs/dialogs_internal.h"

#include <cstdio>
#include <string>

namespace {

// Each call finds its control with GetDlgItem and does its work by sending that control a message,
// so nothing is stored here. A missing control makes the call do nothing or return zero or FALSE.
// The number calls build on the text: SetDlgItemInt formats and goes through SetDlgItemText, and
// GetDlgItemInt reads the text and has ParseItemNumber check it.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The number in a control's text: blanks around it, a sign when signed,
// digits, and a value that fits 16 bits.
bool ParseItemNumber(const std::string& text, bool isSigned, long* value) {
    size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    bool negative = false;
    if (isSigned && i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    size_t digits = 0;
    long v = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        // Stopping inside the loop keeps v at 655359 or less, so a long row of digits cannot
        // overflow a 32-bit long.
        if (v > 65535) return false;
        ++i;
        ++digits;
    }
    while (i < n && IsBlank(text[i])) ++i;
    // This refuses an empty text, a lone sign and anything after the number, such as "12a". An
    // unsigned "-5" also ends here, as its sign was never skipped.
    if (digits == 0 || i != n) return false;
    if (negative) v = -v;
    if (isSigned ? (v < -32768 || v > 32767) : v > 65535) return false;
    *value = v;
    return true;
}

}  // namespace

extern "C" {

void SetDlgItemText(HWND dialog, int16_t id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    if (item) SendMessage(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int16_t GetDlgItemText(HWND dialog, int16_t id, LPSTR buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    // The buffer is a valid empty string even when the control is missing.
    buffer[0] = '\0';
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    return static_cast<int16_t>(SendMessage(item, WM_GETTEXT, static_cast<WPARAM>(size),
                                            reinterpret_cast<LPARAM>(buffer)));
}

void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned) {
    char text[16];
    // Going through int16_t makes 65535 print as "-1"; unsigned it prints as "65535".
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<int16_t>(value)));
    else
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned) {
    // Zero is returned for failure and for a real 0, so only this flag tells them apart; it turns
    // TRUE at the very end.
    if (translated) *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    char buffer[64];
    int16_t n = GetWindowText(item, buffer, sizeof buffer);
    // A text too long for the buffer is no number that fits.
    if (GetWindowTextLength(item) >= static_cast<int16_t>(sizeof buffer)) return 0;
    long value = 0;
    if (!ParseItemNumber(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), isSigned != 0, &value))
        return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(value);
}

LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int16_t id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int16_t id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int16_t firstId, int16_t lastId, int16_t checkId) {
    if (!IsWindow(dialog)) return FALSE;
    // Any child with an id in the range, both ends included, is sent a check state, whatever its
    // class. With ids 10 to 12 and checkId 11, 10 and 12 are cleared and 11 is set; a checkId
    // outside the range clears them all.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int16_t id = GetDlgCtrlID(c);
        if (id < firstId || id > lastId) continue;
        SendMessage(c, BM_SETCHECK, id == checkId ? 1 : 0, 0);
    }
    return TRUE;
}

}  // extern "C"
