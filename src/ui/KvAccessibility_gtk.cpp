/*
 * Makes windows the program draws itself readable through ATK by attaching accessible objects of
 * its own to their widgets. Describe finds or creates a widget's object and sets role and name,
 * SetValue feeds bars, and SetParts keeps child objects for painted parts. The object is stored as
 * data on the widget and handed out by a replaced get_accessible on the widget class, which falls
 * back to GTK's for widgets without one. Its type is fixed at creation, so a bar has to be
 * described as a bar before SetParts is called on it, or SetValue has no effect.
 */
#include "ui/KvAccessibility.h"

#ifdef __WXGTK__

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <wx/window.h>

#include <cstring>

namespace KvDownloader {

namespace {

// A painted part of a drawn window: a plain ATK object under the window's own.
struct KvAtkPart {
    // Must stay the first member: GObject and the casts in this code treat a pointer to the part
    // as a pointer to its parent.
    AtkObject parent;
    // Position among all the owner's children, so the widget children that come before the parts
    // are counted in.
    int index;
    gboolean selected;
    // Relative to the owner's top left corner; PartExtents adds the owner's position.
    GdkRectangle where;
};
struct KvAtkPartClass {
    AtkObjectClass parent;
};

// The ATK object of a drawn window: GTK's own for its widget, plus the painted parts as
// children and, for bars, a value.
struct KvAtkWindow {
    GtkContainerAccessible parent;
    // Holds one reference to each part, dropped when the part is removed or the array is freed.
    GPtrArray* parts;
    double value;
    double maximum;
};
struct KvAtkWindowClass {
    GtkContainerAccessibleClass parent;
};

GType kv_atk_part_get_type();
GType kv_atk_window_get_type();
GType kv_atk_value_window_get_type();

// The owner is asked in the same coordinate type, so the sum is right for screen and window
// coordinates alike. An owner at 100,50 with a part at 10,20 gives 110,70. Without an owner the
// part's own offsets are returned.
void PartExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType coords) {
    const KvAtkPart* part = reinterpret_cast<KvAtkPart*>(component);
    AtkObject* owner = atk_object_get_parent(ATK_OBJECT(component));
    gint ownerX = 0;
    gint ownerY = 0;
    if (owner && ATK_IS_COMPONENT(owner)) {
        atk_component_get_extents(ATK_COMPONENT(owner), &ownerX, &ownerY, nullptr, nullptr, coords);
    }
    *x = ownerX + part->where.x;
    *y = ownerY + part->where.y;
    *width = part->where.width;
    *height = part->where.height;
}

void InitPartComponent(AtkComponentIface* iface) {
    iface->get_extents = PartExtents;
}

G_DEFINE_TYPE_WITH_CODE(KvAtkPart, kv_atk_part, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, InitPartComponent))

void kv_atk_part_init(KvAtkPart*) {}

gint PartIndex(AtkObject* object) {
    return reinterpret_cast<KvAtkPart*>(object)->index;
}

// Builds a new set on each call, and the caller takes over the reference. Selection is told for
// list items and for no other role.
AtkStateSet* PartStates(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    for (AtkStateType state :
         {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING}) {
        atk_state_set_add_state(states, state);
    }
    if (atk_object_get_role(object) == ATK_ROLE_LIST_ITEM) {
        atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
        if (reinterpret_cast<KvAtkPart*>(object)->selected) {
            atk_state_set_add_state(states, ATK_STATE_SELECTED);
        }
    }
    return states;
}

void kv_atk_part_class_init(KvAtkPartClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_index_in_parent = PartIndex;
    atk->ref_state_set = PartStates;
}

G_DEFINE_TYPE(KvAtkWindow, kv_atk_window, GTK_TYPE_CONTAINER_ACCESSIBLE)

void kv_atk_window_init(KvAtkWindow* self) {
    // The free function makes removing a part from the array release it.
    self->parts = g_ptr_array_new_with_free_func(g_object_unref);
    self->value = 0;
    self->maximum = 0;
}

void WindowFinalize(GObject* object) {
    g_ptr_array_unref(reinterpret_cast<KvAtkWindow*>(object)->parts);
    // The parent class still has its own data to free, so its finalize runs last, after the parts
    // are let go.
    G_OBJECT_CLASS(kv_atk_window_parent_class)->finalize(object);
}

// Asks the parent class directly. Going through the object's own class would land in
// WindowChildren, which calls this function, and never end.
gint WidgetChildren(AtkObject* object) {
    return ATK_OBJECT_CLASS(kv_atk_window_parent_class)->get_n_children(object);
}

gint WindowChildren(AtkObject* object) {
    return WidgetChildren(object) +
           static_cast<gint>(reinterpret_cast<KvAtkWindow*>(object)->parts->len);
}

// Widget children come first, then the parts: with two widgets, child 3 is part 1. An index past
// the last part gives null. The caller owns the returned reference, so a part is referenced here
// before it is handed out.
AtkObject* WindowChild(AtkObject* object, gint i) {
    const gint widgets = WidgetChildren(object);
    if (i < widgets) {
        return ATK_OBJECT_CLASS(kv_atk_window_parent_class)->ref_child(object, i);
    }
    GPtrArray* parts = reinterpret_cast<KvAtkWindow*>(object)->parts;
    const guint part = static_cast<guint>(i - widgets);
    return part < parts->len ? ATK_OBJECT(g_object_ref(g_ptr_array_index(parts, part))) : nullptr;
}

void kv_atk_window_class_init(KvAtkWindowClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = WindowFinalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = WindowChildren;
    atk->ref_child = WindowChild;
}

// A type of its own, so that the value interface is offered by bars and not by every drawn window.
struct KvAtkValueWindow {
    KvAtkWindow parent;
};
struct KvAtkValueWindowClass {
    KvAtkWindowClass parent;
};

// g_value_init needs a GValue that holds no type yet, so the target must arrive zeroed or unset.
void SetDouble(GValue* target, double value) {
    g_value_init(target, G_TYPE_DOUBLE);
    g_value_set_double(target, value);
}

void CurrentValue(AtkValue* object, GValue* value) {
    SetDouble(value, reinterpret_cast<KvAtkWindow*>(object)->value);
}

void MaximumValue(AtkValue* object, GValue* value) {
    SetDouble(value, reinterpret_cast<KvAtkWindow*>(object)->maximum);
}

void MinimumValue(AtkValue*, GValue* value) {
    SetDouble(value, 0);
}

void ValueAndText(AtkValue* object, gdouble* value, gchar** text) {
    const KvAtkWindow* self = reinterpret_cast<KvAtkWindow*>(object);
    *value = self->value;
    // The text is optional for the caller; null says that there is no wording beyond the number.
    if (text) {
        *text = nullptr;
    }
}

// The range starts at 0 like MinimumValue, and the caller owns the new AtkRange.
AtkRange* ValueRange(AtkValue* object) {
    return atk_range_new(0, reinterpret_cast<KvAtkWindow*>(object)->maximum, nullptr);
}

void InitValue(AtkValueIface* iface) {
    iface->get_current_value = CurrentValue;
    iface->get_maximum_value = MaximumValue;
    iface->get_minimum_value = MinimumValue;
    iface->get_value_and_text = ValueAndText;
    iface->get_range = ValueRange;
}

G_DEFINE_TYPE_WITH_CODE(KvAtkValueWindow, kv_atk_value_window, kv_atk_window_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, InitValue))

void kv_atk_value_window_init(KvAtkValueWindow*) {}
void kv_atk_value_window_class_init(KvAtkValueWindowClass*) {}

const char* const kOwnObject = "kv-accessible";
using GetAccessible = AtkObject* (*)(GtkWidget*);
// The class's former handler, saved by OwnObject before it installs OwnOrGtkAccessible, which
// therefore finds it set.
GetAccessible g_gtkGetAccessible = nullptr;

// The drawn windows' widget class answers with the object we gave a widget, else with GTK's.
AtkObject* OwnOrGtkAccessible(GtkWidget* widget) {
    if (auto* own = static_cast<AtkObject*>(g_object_get_data(G_OBJECT(widget), kOwnObject))) {
        return own;
    }
    return g_gtkGetAccessible(widget);
}

// Runs on the widget's destroy signal. A reader may still hold the object, so it is detached from
// the widget before our reference is dropped and cannot reach a dead widget afterwards. Clearing
// the data first keeps later lookups from finding it.
void ReleaseOwn(GtkWidget* widget, gpointer object) {
    g_object_set_data(G_OBJECT(widget), kOwnObject, nullptr);
    gtk_accessible_set_widget(GTK_ACCESSIBLE(object), nullptr);
    g_object_unref(object);
}

// The widget the toolkit draws a window into (wxPizza), or null for a native control.
GtkWidget* DrawnWidget(wxWindow* window) {
    GtkWidget* widget = window->m_wxwindow;
    if (!widget || std::strcmp(G_OBJECT_TYPE_NAME(widget), "wxPizza") != 0) {
        return nullptr;
    }
    return widget;
}

// GTK tells only the widget that is hidden itself; a drawn window inside a scrolled one is
// unmapped with it, and a reader must hear that too.
void TellShowing(GtkWidget* widget, gpointer object) {
    atk_object_notify_state_change(ATK_OBJECT(object), ATK_STATE_SHOWING,
                                   gtk_widget_get_mapped(widget));
}

// Returns the widget's object, creating it on the first call. withValue counts only then: an
// existing object is returned as it is, whichever type it has.
AtkObject* OwnObject(GtkWidget* widget, bool withValue) {
    if (auto* own = static_cast<AtkObject*>(g_object_get_data(G_OBJECT(widget), kOwnObject))) {
        return own;
    }
    GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(widget);
    // The handler belongs to the widget class and is replaced once. Saving it a second time would
    // store OwnOrGtkAccessible as its own fallback, and a widget without an object would then
    // recurse without end.
    if (klass->get_accessible != OwnOrGtkAccessible) {
        g_gtkGetAccessible = klass->get_accessible;
        klass->get_accessible = OwnOrGtkAccessible;
    }
    const GType type = withValue ? kv_atk_value_window_get_type() : kv_atk_window_get_type();
    auto* own = ATK_OBJECT(g_object_new(type, "widget", widget, nullptr));
    atk_object_initialize(own, widget);
    // The pointer is stored without a destroy function; the reference from g_object_new is
    // released by ReleaseOwn.
    g_object_set_data(G_OBJECT(widget), kOwnObject, own);
    g_signal_connect(widget, "destroy", G_CALLBACK(ReleaseOwn), own);
    // Connected to run after the default handlers, so TellShowing reads the mapped state as it is
    // after the change.
    g_signal_connect_after(widget, "map", G_CALLBACK(TellShowing), own);
    g_signal_connect_after(widget, "unmap", G_CALLBACK(TellShowing), own);
    return own;
}

AtkRole AtkRoleOf(KvAccessibility::Role role) {
    switch (role) {
        case KvAccessibility::Role::kPushButton:
            return ATK_ROLE_PUSH_BUTTON;
        case KvAccessibility::Role::kScrollBar:
            return ATK_ROLE_SCROLL_BAR;
        case KvAccessibility::Role::kList:
            return ATK_ROLE_LIST;
        case KvAccessibility::Role::kListItem:
            return ATK_ROLE_LIST_ITEM;
        case KvAccessibility::Role::kComboBox:
            return ATK_ROLE_COMBO_BOX;
        case KvAccessibility::Role::kProgressBar:
            return ATK_ROLE_PROGRESS_BAR;
        case KvAccessibility::Role::kImage:
            return ATK_ROLE_IMAGE;
        case KvAccessibility::Role::kLabel:
            return ATK_ROLE_LABEL;
        case KvAccessibility::Role::kText:
            return ATK_ROLE_TEXT;
        // Leaves the switch for the shared return below, which also answers a value outside the
        // enumeration.
        case KvAccessibility::Role::kPanel:
            break;
    }
    return ATK_ROLE_PANEL;
}

// Decides in Describe whether a new object carries the value interface; SetValue ignores objects
// without it.
bool HasValue(KvAccessibility::Role role) {
    return role == KvAccessibility::Role::kScrollBar || role == KvAccessibility::Role::kProgressBar;
}

}  // namespace

// A drawn window gets our own object, a native control keeps GTK's and just has its role and name
// set. A null window, or one without a widget, is ignored.
void KvAccessibility::Describe(wxWindow* window, Role role, const wxString& name) {
    if (!window) {
        return;
    }
    AtkObject* object = nullptr;
    if (GtkWidget* drawn = DrawnWidget(window)) {
        object = OwnObject(drawn, HasValue(role));
        // A scrolled window's frame around the drawn widget adds nothing to hear.
        if (window->m_widget != drawn) {
            atk_object_set_role(gtk_widget_get_accessible(window->m_widget), ATK_ROLE_FILLER);
        }
    } else if (GtkWidget* widget = window->m_widget) {
        // A multi-line text sits in a scrolled window: the text is what is read.
        if (GTK_IS_SCROLLED_WINDOW(widget) && gtk_bin_get_child(GTK_BIN(widget))) {
            atk_object_set_role(gtk_widget_get_accessible(widget), ATK_ROLE_FILLER);
            widget = gtk_bin_get_child(GTK_BIN(widget));
        }
        object = gtk_widget_get_accessible(widget);
    }
    if (!object) {
        return;
    }
    atk_object_set_role(object, AtkRoleOf(role));
    atk_object_set_name(object, name.utf8_str());
}

void KvAccessibility::SetValue(wxWindow* window, double value, double maximum) {
    GtkWidget* drawn = window ? DrawnWidget(window) : nullptr;
    auto* own = drawn ? g_object_get_data(G_OBJECT(drawn), kOwnObject) : nullptr;
    // A window that is native, not yet described, or described without a value role has no place
    // for a value, so the call is dropped.
    if (!own || !G_TYPE_CHECK_INSTANCE_TYPE(own, kv_atk_value_window_get_type())) {
        return;
    }
    auto* self = static_cast<KvAtkWindow*>(own);
    // Repeating the same value stays silent, so a caller may report on every repaint without
    // flooding listeners. A new object starts at 0 of 0.
    if (self->value == value && self->maximum == maximum) {
        return;
    }
    self->value = value;
    self->maximum = maximum;
    // Two notices for one change: the property notice and the value interface's own signal, so
    // listeners to either one hear it.
    g_object_notify(G_OBJECT(own), "accessible-value");
    g_signal_emit_by_name(own, "value-changed", value, nullptr);
}

// Brings the child objects in line with the given list by position. Existing objects are reused
// and updated, so a reader keeps its references and hears just what changed; surplus ones are
// removed and missing ones added. An empty list removes them all.
void KvAccessibility::SetParts(wxWindow* window, const std::vector<Part>& parts) {
    GtkWidget* drawn = window ? DrawnWidget(window) : nullptr;
    if (!drawn) {
        return;
    }
    AtkObject* owner = OwnObject(drawn, false);
    GPtrArray* list = reinterpret_cast<KvAtkWindow*>(owner)->parts;
    const gint widgets = WidgetChildren(owner);
    // Taken from the end, so the indexes stored in the remaining parts stay right. With two
    // widgets, going from five parts to three removes child 6 and then child 5.
    while (list->len > parts.size()) {
        const guint last = list->len - 1;
        // The array drops its reference on removal, so an extra one keeps the part alive until
        // listeners have been told.
        gpointer gone = g_object_ref(g_ptr_array_index(list, last));
        g_ptr_array_remove_index(list, last);
        g_signal_emit_by_name(owner, "children-changed::remove", widgets + last, gone);
        g_object_unref(gone);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool added = i >= list->len;
        if (added) {
            auto* part = static_cast<KvAtkPart*>(g_object_new(kv_atk_part_get_type(), nullptr));
            // Follows the widget children: with two of them, part 0 becomes child 2.
            part->index = widgets + static_cast<int>(i);
            atk_object_set_parent(ATK_OBJECT(part), owner);
            g_ptr_array_add(list, part);
        }
        auto* part = static_cast<KvAtkPart*>(g_ptr_array_index(list, i));
        AtkObject* object = ATK_OBJECT(part);
        atk_object_set_role(object, AtkRoleOf(parts[i].role));
        atk_object_set_name(object, parts[i].name.utf8_str());
        const wxRect& where = parts[i].where;
        part->where = GdkRectangle{where.x, where.y, where.width, where.height};
        // A new part starts out zeroed and so unselected, which means one added as selected sends
        // this notice too.
        if (part->selected != static_cast<gboolean>(parts[i].selected)) {
            part->selected = parts[i].selected;
            atk_object_notify_state_change(object, ATK_STATE_SELECTED, part->selected);
        }
        // Announced last, when role, name and rectangle are filled in, so a listener that looks at
        // the new child at once finds it complete.
        if (added) {
            g_signal_emit_by_name(owner, "children-changed::add", part->index, object);
        }
    }
}

}  // namespace KvDownloader

#endif
