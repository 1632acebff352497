// controls_demo: a window with a menu, a dialog holding every kind of
// control, a modeless tool window and each kind of message box, all from
// the program's resources (resources/demo/controls_demo.rc).
//
//   controls_demo             runs under the display host, for a person
//   controls_demo <folder>    runs headless, drives itself with injected
//                             keys and writes pictures of what it shows
//                             into the folder (01_main.png ...)
#include <win/windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Gives the instance whose resources are used here. main stores it in g_demo before the first
// string, icon or window is loaded.
extern "C" HINSTANCE ControlsDemoInstance(void);

namespace {

constexpr const char* kClassName = "ControlsDemo";

// These values have to agree with the ids in the menu resource. The message boxes take a run of
// ids from kFirstMessageBox on, one for each entry of kMessageBoxes, so no other command may fall
// into that run.
enum Command : WORD {
    kControls = 100,
    kTools = 101,
    kExit = 102,
    kUndo = 200,
    kWordWrap = 201,
    kStatusBar = 202,
    kFirstMessageBox = 300,
    kAbout = 400,
};

struct MessageBoxKind {
    const char* text;
    UINT style;
};

// The order counts twice: OnCommand takes the command id minus 300 as the index, and WriteScript
// names its pictures in the same order. A new entry needs a menu item, a picture name and a higher
// bound in that loop. Entries with MB_DEFBUTTON2 answer Return with their second button.
const MessageBoxKind kMessageBoxes[] = {
    {"The recipe has been saved.", MB_OK | MB_ICONASTERISK},
    {"Print the whole drink list?", MB_OKCANCEL | MB_ICONQUESTION},
    {"The printer does not answer.", MB_ABORTRETRYIGNORE | MB_ICONHAND | MB_DEFBUTTON2},
    {"The recipe \"Bloody Mary\" has changed.\r\nSave the changes?", MB_YESNOCANCEL | MB_ICONEXCLAMATION},
    {"Delete the recipe \"Zombie\"?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2},
    {"drink.sc cannot be read.", MB_RETRYCANCEL | MB_ICONHAND},
};

// The state shared by the window procedures, the dialogs and the script. It is global because the
// callbacks get no pointer of ours. A handle of 0 means that the object does not exist.
struct Demo {
    HINSTANCE instance = 0;
    HWND main = 0;
    // Set while the modeless window lives; ToolsProc clears it on WM_DESTROY.
    HWND tools = 0;
    HBITMAP picture = 0;
    // Headless: the pictures' folder and the steps still to take.
    std::string folder;
    std::vector<std::function<void()>> steps;
    // Index of the next step to take; the script is over when it equals steps.size().
    size_t step = 0;
    // Counts pictures that could not be written. The run goes on, but its exit code becomes 1.
    int failures = 0;
};

Demo g_demo;

// Texts longer than 255 characters are cut, since LoadString counts the closing zero within the
// buffer's size.
std::string LoadText(UINT id) {
    char buffer[256];
    LoadString(g_demo.instance, id, buffer, sizeof buffer);
    return buffer;
}

// ---- The dialogs -------------------------------------------------------------------

void ShowStrength(HWND dialog, int position) {
    char text[8];
    std::snprintf(text, sizeof text, "%d%%", position);
    SetDlgItemText(dialog, 502, text);
}

void FillIngredients(HWND dialog) {
    static const char* const kIngredients[] = {
        "Vodka\t40%", "Gin\t40%", "Tomato juice\t0%", "Lime juice\t0%", "Grenadine\t0%", "Triple sec\t30%",
        "Angostura\t45%", "White rum\t40%", "Cola\t0%", "Soda water\t0%",
    };
    for (const char* item : kIngredients) SendDlgItemMessage(dialog, 401, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // The list takes tab stops as 16-bit numbers in dialog units, a quarter of the average
    // character width each, so 64 puts the strengths about 16 characters in.
    int16_t tab = 64;
    SendDlgItemMessage(dialog, 401, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
    // For LB_SETSEL the state goes in wParam and the index in lParam, so this selects the second
    // item, "Gin".
    SendDlgItemMessage(dialog, 401, LB_SETSEL, TRUE, 1);
}

// Returns TRUE for messages it has dealt with; FALSE leaves them to the dialog manager.
BOOL AllControlsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetDlgItemText(dialog, 101, "Bloody Mary");
            SetDlgItemText(dialog, 102, "Shake with ice.\r\nStrain into a highball glass.");
            // Checks 202 and clears the rest of the range 201 to 203, so the ids of the group must
            // be consecutive.
            CheckRadioButton(dialog, 201, 203, 202);
            CheckDlgButton(dialog, 301, BST_CHECKED);
            CheckDlgButton(dialog, 303, BST_INDETERMINATE);
            FillIngredients(dialog);
            SetScrollRange(GetDlgItem(dialog, 501), SB_CTL, 0, 100, FALSE);
            // The range has to be set first, because a position is held within the current range.
            // Only this second call redraws the bar.
            SetScrollPos(GetDlgItem(dialog, 501), SB_CTL, 40, TRUE);
            // TRUE lets the dialog manager give the focus to the first control.
            return TRUE;
        // A scroll bar control does not move by itself: it reports what was clicked, and the owner
        // works out the new position and sets it.
        case WM_HSCROLL: {
            HWND bar = GetDlgItem(dialog, 501);
            int position = GetScrollPos(bar, SB_CTL);
            switch (wParam) {
                case SB_LINELEFT: position -= 1; break;
                case SB_LINERIGHT: position += 1; break;
                case SB_PAGELEFT: position -= 10; break;
                case SB_PAGERIGHT: position += 10; break;
                case SB_THUMBTRACK:
                // While the thumb is dragged, its position comes in the low word of lParam and
                // replaces the old one instead of adding to it.
                case SB_THUMBPOSITION: position = static_cast<int16_t>(LOWORD(lParam)); break;
                // Other codes, such as the end of scrolling, change nothing.
                default: return TRUE;
            }
            // A page step can overshoot: 95 plus 10 becomes 100, and 4 minus 10 becomes 0.
            position = position < 0 ? 0 : position > 100 ? 100 : position;
            SetScrollPos(bar, SB_CTL, static_cast<int16_t>(position), TRUE);
            ShowStrength(dialog, position);
            return TRUE;
        }
        case WM_COMMAND:
            // wParam is compared whole, so it must be the bare control id with no notification
            // code packed in.
            switch (wParam) {
                case IDOK:
                case IDCANCEL: EndDialog(dialog, static_cast<int16_t>(wParam)); return TRUE;
                case 601: MessageBox(dialog, "The changes are applied.", "Every Control", MB_OK | MB_ICONASTERISK); return TRUE;
                case 603:
                    // With the dialog as owner, it is the dialog that gets disabled until the box
                    // is answered.
                    MessageBox(dialog, "This box belongs to the dialog: the dialog waits until it is answered.",
                               "Every Control", MB_OK | MB_ICONEXCLAMATION);
                    return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

BOOL ToolsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && wParam == IDCANCEL) {
        // A modeless dialog is ended with DestroyWindow; EndDialog belongs to those started by
        // DialogBox.
        DestroyWindow(dialog);
        return TRUE;
    }
    // Clearing the handle lets the menu command open a new window and stops PassToTools from using
    // a dead one. FALSE is still returned, so the default handling follows.
    if (message == WM_DESTROY) g_demo.tools = 0;
    return FALSE;
}

// ---- The main window ------------------------------------------------------------------

void ToggleCheck(HWND window, WORD id) {
    HMENU menu = GetMenu(window);
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    CheckMenuItem(menu, id, MF_BYCOMMAND | ((state & MF_CHECKED) ? MF_UNCHECKED : MF_CHECKED));
}

// The one place where commands are carried out, whether they come from the menu, from Ctrl+D or
// from messages the script posts.
void OnCommand(HWND window, WORD id) {
    // The upper bound follows the table: with six entries, ids 300 to 305 map to indexes 0 to 5.
    if (id >= kFirstMessageBox && id < kFirstMessageBox + sizeof kMessageBoxes / sizeof kMessageBoxes[0]) {
        const MessageBoxKind& kind = kMessageBoxes[id - kFirstMessageBox];
        MessageBox(window, kind.text, "Controls Demo", kind.style);
        return;
    }
    switch (id) {
        case kControls:
            // Does not return before the dialog is closed. In a headless run, IdleHandler carries
            // the script on meanwhile.
            DialogBox(g_demo.instance, "ALLCONTROLS", window, ProcId(AllControlsProc));
            break;
        case kTools:
            // At most one tool window exists; a second command leaves the open one as it is.
            if (!g_demo.tools) g_demo.tools = CreateDialog(g_demo.instance, "TOOLS", window, ProcId(ToolsProc));
            break;
        // Goes through WM_CLOSE so that Exit ends the program by the same path as closing the
        // window.
        case kExit: SendMessage(window, WM_CLOSE, 0, 0); break;
        case kWordWrap:
        case kStatusBar: ToggleCheck(window, id); break;
        case kAbout:
            MessageBox(window, (LoadText(2) + "\r\n\r\n" + LoadText(3)).c_str(), "About Controls Demo",
                       MB_OK | MB_ICONASTERISK);
            break;
        default: break;
    }
}

void OnPaint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (dc) {
        RECT r;
        GetClientRect(window, &r);
        // The text starts at 96 to leave room for the picture, which is drawn at 16.
        r.left = 96;
        r.top = 16;
        r.right -= 16;
        std::string text = LoadText(2) + "\r\n\r\nFile opens the dialog of every control and the tool "
                                         "window; Edit holds the check marks and each kind of message box.";
        SetBkMode(dc, TRANSPARENT);
        DrawText(dc, text.c_str(), -1, &r, DT_WORDBREAK);
        if (g_demo.picture) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, g_demo.picture);
            BITMAP bm{};
            GetObject(g_demo.picture, sizeof bm, &bm);
            BitBlt(dc, 16, 16, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
            // The bitmap must leave the memory context before that is deleted, since g_demo keeps
            // it for the next paint.
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    }
    // Each BeginPaint needs its EndPaint, even when no device context came back.
    EndPaint(window, &ps);
}

LRESULT MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            g_demo.picture = LoadBitmap(g_demo.instance, "DemoPicture");
            return 0;
        case WM_COMMAND:
            OnCommand(window, static_cast<WORD>(wParam));
            return 0;
        case WM_CHAR:
            // Control characters count from Ctrl+A as 1, so D, the fourth letter, arrives as 4.
            if (wParam == 4) OnCommand(window, kControls);  // Ctrl+D
            return 0;
        case WM_PAINT:
            OnPaint(window);
            return 0;
        case WM_DESTROY:
            // A bitmap from LoadBitmap belongs to the program and must be deleted by it.
            if (g_demo.picture) DeleteObject(g_demo.picture);
            g_demo.picture = 0;
            PostQuitMessage(0);
            return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// ---- The headless run ------------------------------------------------------------------

void Picture(const char* name) {
    std::string path = g_demo.folder + "/" + name;
    if (PlatformSaveScreenPNG(path.c_str())) {
        std::printf("%s\n", path.c_str());
    } else {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        ++g_demo.failures;
    }
}

void Key(UINT key) {
    PlatformKey(key, TRUE);
    PlatformKey(key, FALSE);
}

// Takes the next step of the script when the program waits.
void NextStep() {
    // The index moves on before the step's body runs, so a call that comes in while a step is
    // still working takes the following step, not the same one again.
    if (g_demo.step < g_demo.steps.size()) g_demo.steps[g_demo.step++]();
}

// While a modal dialog or message box is open, the loop in RunHeadless stands still; this handler
// lets the script proceed from within the modal loop.
void IdleHandler(HWND, UINT) { NextStep(); }

// Each step usually takes a picture of what the step before brought about and then injects the
// next keys. The keys are handled only after a step returns, so their effect can be seen no
// earlier than in the next step.
void WriteScript() {
    auto& s = g_demo.steps;
    s.push_back([] {
        Picture("01_main.png");
        PlatformKeyCombo(PLATFORM_ALT, 'F');
    });
    s.push_back([] {
        Picture("02_menu_file.png");
        Key(VK_RIGHT);
    });
    s.push_back([] {
        Picture("03_menu_edit.png");
        PlatformTypeText("m");
    });
    // One Escape for each level: the submenu, the Edit menu and the menu bar.
    s.push_back([] {
        Picture("04_menu_message_boxes.png");
        Key(VK_ESCAPE);
        Key(VK_ESCAPE);
        Key(VK_ESCAPE);
    });
    s.push_back([] { PlatformKeyCombo(MK_CONTROL, 'D'); });
    s.push_back([] {
        Picture("05_dialog.png");
        Key(VK_TAB);
        Key(VK_TAB);
        Key(VK_DOWN);
        PlatformKeyCombo(PLATFORM_ALT, 'S');
        PlatformKeyCombo(PLATFORM_ALT, 'A');
    });
    s.push_back([] {
        Picture("06_dialog_apply_message.png");
        Key(VK_RETURN);
    });
    s.push_back([] {
        Picture("07_dialog_after_keys.png");
        Key(VK_RETURN);
    });
    s.push_back([] {
        PlatformKeyCombo(PLATFORM_ALT, 'F');
        PlatformTypeText("t");
    });
    s.push_back([] {
        Picture("08_tool_window.png");
        // Posted, not sent: SendMessage would return only after the box had been answered, holding
        // this step up inside it.
        PostMessage(g_demo.main, WM_COMMAND, kFirstMessageBox, 0);
    });
    static const char* const kBoxPictures[] = {"09_msgbox_ok.png",          "10_msgbox_okcancel.png",
                                               "11_msgbox_abortretryignore.png", "12_msgbox_yesnocancel.png",
                                               "13_msgbox_yesno.png",       "14_msgbox_retrycancel.png"};
    for (size_t i = 0; i < sizeof kBoxPictures / sizeof kBoxPictures[0]; ++i) {
        s.push_back([i] {
            Picture(kBoxPictures[i]);
            Key(VK_RETURN);
        });
        // After box i the next is i + 1: the first round posts 301, and the sixth, with no box
        // left, posts kAbout. The bound 6 has to match the number of boxes.
        WORD next = i + 1 < 6 ? static_cast<WORD>(kFirstMessageBox + i + 1) : static_cast<WORD>(kAbout);
        // A step of its own, so that the Return above has closed one box before the next is asked
        // for.
        s.push_back([next] { PostMessage(g_demo.main, WM_COMMAND, next, 0); });
    }
    s.push_back([] {
        Picture("15_about.png");
        Key(VK_RETURN);
    });
    s.push_back([] { PostMessage(g_demo.main, WM_CLOSE, 0, 0); });
}

// IsDialogMessage handles Tab, arrows and Escape for the tool window. When it returns TRUE the
// message is used up and must not be dispatched again.
bool PassToTools(MSG* msg) { return g_demo.tools && IsDialogMessage(g_demo.tools, msg); }

// Messages go first; only when the queue is empty does the script take a step. Returns 0 only if
// the script ran to its end and each picture was written.
int RunHeadless() {
    PlatformUseMessageBoxDialog(TRUE);
    PlatformSetModalIdleHandler(IdleHandler);
    WriteScript();
    MSG msg;
    for (;;) {
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            // Covers an end without WM_QUIT: no steps are left and the main window is gone.
            if (g_demo.step >= g_demo.steps.size() && !IsWindow(g_demo.main)) break;
            size_t before = g_demo.step;
            NextStep();
            // No step was taken, no message waits and no injected key is pending, so nothing could
            // ever change again. Without this test the loop would spin forever.
            if (g_demo.step == before && !PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE) && !PlatformPendingInput()) {
                std::fprintf(stderr, "the script ended before the program did\n");
                return 1;
            }
            continue;
        }
        if (msg.message == WM_QUIT) break;
        if (PassToTools(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    PlatformSetModalIdleHandler(nullptr);
    // Steps left over mean that the program closed too early, for instance because a key reached
    // the wrong window.
    if (g_demo.step < g_demo.steps.size()) {
        std::fprintf(stderr, "the program ended at step %zu of %zu\n", g_demo.step, g_demo.steps.size());
        return 1;
    }
    return g_demo.failures ? 1 : 0;
}

int RunInteractive() {
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        if (PassToTools(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The value given to PostQuitMessage, 0 here.
    return static_cast<int>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = argc > 1;
    if (headless) g_demo.folder = argv[1];
    if (!headless) PlatformStartHost();
    g_demo.instance = ControlsDemoInstance();

    WNDCLASS wc{};
    // Redraws the whole window on a change of size, since the text is wrapped to the client width.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainProc;
    wc.hInstance = g_demo.instance;
    wc.hIcon = LoadIcon(g_demo.instance, "DemoIcon");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // System colours are passed as index plus one, because a brush of 0 means no background.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = "DemoMenu";
    wc.lpszClassName = kClassName;
    if (!RegisterClass(&wc)) {
        std::fprintf(stderr, "the window class cannot be registered\n");
        return 1;
    }
    g_demo.main = CreateWindow(kClassName, LoadText(1).c_str(), WS_OVERLAPPEDWINDOW, 40, 30, 560, 400, 0, 0,
                               g_demo.instance, nullptr);
    // The menu comes from the class's lpszMenuName, so a window without one shows that the menu
    // resource was not found.
    if (!g_demo.main || !GetMenu(g_demo.main)) {
        std::fprintf(stderr, "the main window or its menu cannot be made\n");
        return 1;
    }
    ShowWindow(g_demo.main, SW_SHOWNORMAL);
    UpdateWindow(g_demo.main);
    return headless ? RunHeadless() : RunInteractive();
}
