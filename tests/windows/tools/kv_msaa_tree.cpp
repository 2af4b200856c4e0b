// What a screen reader finds in the windows of another program through MSAA, one JSON object
// per line (UTF-8) on standard output.
//
//   kv_msaa_tree tree TITLE
//     For every shown top-level window titled TITLE: its client object and everything under
//     it, walked with AccessibleChildren. A child window's object (its frame) stands for its
//     client object, which is where its content is, so the walk reads that instead.
//     {"top":H,"depth":D,"child":C,"role":R,"role_text":"...","name":"...","value":"..."|null,
//      "state":S,"location":[x,y,w,h]|null,"class":"..."}
//     C is 0 for an object, the id of a simple element within its parent otherwise.
//
//   kv_msaa_tree events TITLE SECONDS
//     Listens that long to the changes the program announces (value, name, selection, reorder)
//     in the windows titled TITLE and prints each: {"event":"value","role":R,"name":"...",
//     "value":"..."|null,"child":C}. A line {"listening":true} says the hooks are in place.
#include <oleacc.h>
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Two modes share one way of describing an accessible object. TopWindows picks the visible windows
// whose title matches; PrintTree hands the client object of each to a new Walker, which recurses
// through elements and child windows, while ListenToEvents hooks the process of the first match
// and OnEvent prints from inside its message loop. Describe builds the role, name and value fields
// for both modes, with Text, Json and Utf8 turning COM strings into escaped UTF-8. wmain
// initialises COM before either mode runs.
std::string Utf8(const wchar_t* text, int length = -1) {
    if (!text || length == 0) {
        return std::string();
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], size, nullptr, nullptr);
    // With length -1 the conversion also counts and writes the terminating null, so it is dropped
    // here: L"ab" gives size 3 and leaves 2 bytes. An explicit length adds no terminator.
    if (length < 0 && !out.empty()) {
        out.pop_back();
    }
    return out;
}

std::string Json(const std::string& text) {
    std::string out = "\"";
    // The unsigned type matters: as a negative signed char, a UTF-8 byte such as 0xC3 would pass
    // the test for control characters below. Bytes from 0x80 up are copied unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A BSTR property as JSON: null when the object has none.
template <typename Getter>
std::string Text(Getter get) {
    BSTR text = nullptr;
    const HRESULT result = get(&text);
    std::string out = "null";
    if (result == S_OK && text) {
        out = Json(Utf8(text, static_cast<int>(SysStringLen(text))));
    }
    SysFreeString(text);
    return out;
}

// Wraps an id the way the IAccessible calls expect it; id 0 (CHILDID_SELF) addresses the object
// itself.
VARIANT Child(LONG id) {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = id;
    return child;
}

// Gives 0 when the call fails or the role is not a number. A role may come back as a string, which
// VariantClear then frees.
LONG Role(IAccessible* object, LONG id) {
    VARIANT role;
    VariantInit(&role);
    if (object->get_accRole(Child(id), &role) != S_OK || role.vt != VT_I4) {
        VariantClear(&role);
        return 0;
    }
    return role.lVal;
}

LONG State(IAccessible* object, LONG id) {
    VARIANT state;
    VariantInit(&state);
    if (object->get_accState(Child(id), &state) != S_OK || state.vt != VT_I4) {
        VariantClear(&state);
        return 0;
    }
    return state.lVal;
}

// Any result but S_OK becomes null, so elements without a position still get their line.
std::string Location(IAccessible* object, LONG id) {
    LONG x = 0, y = 0, width = 0, height = 0;
    if (object->accLocation(&x, &y, &width, &height, Child(id)) != S_OK) {
        return "null";
    }
    char text[80];
    std::snprintf(text, sizeof text, "[%ld,%ld,%ld,%ld]", x, y, width, height);
    return text;
}

std::string ClassOf(HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return Utf8(name);
}

std::string RoleText(LONG role) {
    wchar_t text[128] = L"";
    GetRoleTextW(static_cast<DWORD>(role), text, 128);
    return Utf8(text);
}

// Returns the fields without enclosing braces, so that Walk and OnEvent can each put their own
// fields around them.
std::string Describe(IAccessible* object, LONG id) {
    const LONG role = Role(object, id);
    std::string line = "\"child\":" + std::to_string(id) + ",\"role\":" + std::to_string(role) +
                       ",\"role_text\":" + Json(RoleText(role));
    line += ",\"name\":" + Text([&](BSTR* out) { return object->get_accName(Child(id), out); });
    line += ",\"value\":" + Text([&](BSTR* out) { return object->get_accValue(Child(id), out); });
    return line;
}

class Walker {
public:
    explicit Walker(HWND top) : m_top(top) {}

    // Prints the element before its children, so a parent's line comes first and depth is enough
    // to rebuild the tree.
    void Walk(IAccessible* object, LONG id, HWND window, int depth) {
        std::printf("{\"top\":%lu,\"depth\":%d,%s,\"state\":%ld,\"location\":%s,\"class\":%s}\n",
                    static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(m_top)), depth,
                    Describe(object, id).c_str(), State(object, id), Location(object, id).c_str(),
                    Json(ClassOf(window)).c_str());
        // A simple element has no object of its own to descend into. The depth limit ends runaway
        // nesting: an object at depth 17 is still printed, but not expanded.
        if (id != CHILDID_SELF || depth > 16) {
            return;
        }
        LONG count = 0;
        if (object->get_accChildCount(&count) != S_OK || count <= 0) {
            return;
        }
        std::vector<VARIANT> children(count);
        LONG got = 0;
        if (FAILED(AccessibleChildren(object, 0, count, children.data(), &got))) {
            return;
        }
        // AccessibleChildren may deliver fewer children than were asked for, so the loop stops at
        // got, not count. Clearing each VARIANT releases the reference it holds, which is why
        // VisitChild does not release the child itself.
        for (LONG i = 0; i < got; ++i) {
            VisitChild(object, children[i], window, depth + 1);
            VariantClear(&children[i]);
        }
    }

private:
    void VisitChild(IAccessible* parent, const VARIANT& child, HWND window, int depth) {
        if (child.vt == VT_I4) {
            Walk(parent, child.lVal, window, depth);
            return;
        }
        if (child.vt != VT_DISPATCH || !child.pdispVal) {
            return;
        }
        IAccessible* object = nullptr;
        if (FAILED(child.pdispVal->QueryInterface(__uuidof(IAccessible),
                                                  reinterpret_cast<void**>(&object)))) {
            return;
        }
        // Stays null if the object's window can't be found; the object is then listed under its
        // parent's window.
        HWND own = nullptr;
        WindowFromAccessibleObject(object, &own);
        // A different window means the walk has crossed into a child window, so it goes on from
        // that window's client object. An object within the same window is walked directly.
        if (own && own != window) {
            WalkClient(own, depth);
        } else {
            Walk(object, CHILDID_SELF, own ? own : window, depth);
        }
        object->Release();
    }

    void WalkClient(HWND window, int depth) {
        // Each child window is expanded once per Walker, so one reached by two routes does not
        // repeat its subtree or loop.
        if (!m_seen.insert(window).second) {
            return;
        }
        IAccessible* client = nullptr;
        if (SUCCEEDED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                                 __uuidof(IAccessible),
                                                 reinterpret_cast<void**>(&client)))) {
            Walk(client, CHILDID_SELF, window, depth);
            client->Release();
        }
    }

    HWND m_top;
    std::set<HWND> m_seen;
};

struct Search {
    std::wstring title;
    std::vector<HWND> found;
};

// The match is exact and case-sensitive. The buffer holds 511 characters, so a longer title is cut
// and compared in that form. Returning TRUE keeps the enumeration going, since several windows may
// share a title.
BOOL CALLBACK Collect(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t title[512] = L"";
    GetWindowTextW(window, title, 512);
    if (IsWindowVisible(window) && search->title == title) {
        search->found.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> TopWindows(const std::wstring& title) {
    Search search{title, {}};
    // EnumWindows returns only after the last callback, so passing the address of a local is fine.
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Returns 1 only when no window matches; a window whose client object can't be had is reported on
// stderr and skipped without changing the result.
int PrintTree(const std::wstring& title) {
    const std::vector<HWND> tops = TopWindows(title);
    for (HWND top : tops) {
        IAccessible* client = nullptr;
        const HRESULT result =
            AccessibleObjectFromWindow(top, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&client));
        if (FAILED(result)) {
            std::fprintf(stderr, "no object for window %p: 0x%08lx\n", static_cast<void*>(top),
                         static_cast<unsigned long>(result));
            continue;
        }
        Walker(top).Walk(client, CHILDID_SELF, top, 0);
        client->Release();
    }
    return tops.empty() ? 1 : 0;
}

// An event added to the hook list in ListenToEvents needs a name here too, or OnEvent drops it.
const char* EventName(DWORD event) {
    switch (event) {
        case EVENT_OBJECT_VALUECHANGE:
            return "value";
        case EVENT_OBJECT_NAMECHANGE:
            return "name";
        case EVENT_OBJECT_SELECTION:
            return "selection";
        case EVENT_OBJECT_REORDER:
            return "reorder";
    }
    return nullptr;
}

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD,
                      DWORD) {
    const char* name = EventName(event);
    if (!name || !window) {
        return;
    }
    IAccessible* object = nullptr;
    VARIANT child;
    VariantInit(&child);
    if (AccessibleObjectFromEvent(window, static_cast<DWORD>(objectId), static_cast<DWORD>(childId),
                                  &object, &child) != S_OK) {
        return;
    }
    const LONG id = child.vt == VT_I4 ? child.lVal : CHILDID_SELF;
    std::printf("{\"event\":\"%s\",%s}\n", name, Describe(object, id).c_str());
    // Flushed line by line so that a reader on a pipe sees each event as it happens.
    std::fflush(stdout);
    object->Release();
}

int ListenToEvents(const std::wstring& title, DWORD seconds) {
    const std::vector<HWND> tops = TopWindows(title);
    if (tops.empty()) {
        return 1;
    }
    DWORD process = 0;
    // The hooks filter by process, not by window, so changes in other windows of that process are
    // printed as well.
    GetWindowThreadProcessId(tops.front(), &process);
    std::vector<HWINEVENTHOOK> hooks;
    // A hook covers a continuous range of event numbers, so each event gets its own; one hook from
    // lowest to highest would also deliver those in between.
    for (DWORD event : {EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_SELECTION,
                        EVENT_OBJECT_REORDER}) {
        hooks.push_back(
            SetWinEventHook(event, event, nullptr, OnEvent, process, 0, WINEVENT_OUTOFCONTEXT));
    }
    std::printf("{\"listening\":true}\n");
    std::fflush(stdout);
    const DWORD end = GetTickCount() + seconds * 1000;
    // The signed difference survives the tick counter's wrap: from 0xFFFFFF00, one second ends at
    // 0x000002E8, and end - now is still 1000. This holds for spans below 2^31 ms, about 24 days.
    for (DWORD now = GetTickCount(); static_cast<LONG>(end - now) > 0; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        MSG message;
        // Out-of-context hooks call OnEvent on this thread while it fetches messages, so without
        // this loop nothing would be printed. The queue is emptied because the wait above wakes
        // only for newly arrived input.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    for (HWINEVENTHOOK hook : hooks) {
        UnhookWinEvent(hook);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    CoInitialize(nullptr);
    // 2 stands for wrong usage and is kept unless a mode runs and gives its own result.
    int result = 2;
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"tree" && argc == 3) {
        result = PrintTree(argv[2]);
    } else if (mode == L"events" && argc == 4) {
        result = ListenToEvents(argv[2], static_cast<DWORD>(_wtoi(argv[3])));
    } else {
        std::fprintf(stderr,
                     "usage: kv_msaa_tree tree TITLE | kv_msaa_tree events TITLE SECONDS\n");
    }
    std::fflush(stdout);
    CoUninitialize();
    return result;
}
