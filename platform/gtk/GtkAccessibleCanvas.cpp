/*
 * Gives a GTK drawing area an ATK tree so assistive tools can see the items it paints.
 * NewAccessibleCanvas makes a drawing-area subclass whose accessible is a panel and attaches a
 * CanvasAccess store under a data key. The panel reads its child count and its children from that
 * store. SetItems either updates the existing children in place, sending name, state, value and
 * bounds changes, or drops them all and builds new ones with remove and add notifications. Item
 * actions go through one handler shared by the store and every child and run later from the main
 * loop. SetActionHandler replaces that handler's contents, so children that already exist see the
 * new handler too.
 */
#include "platform/gtk/GtkAccessibleCanvas.h"

#include <gtk/gtk-a11y.h>

#include <memory>
#include <string>
#include <utility>

namespace orvane::platform::gtk_access {
namespace {

// What the area keeps for its accessible children (owned by the area widget).
struct CanvasAccess {
  // Kept parallel to items, so children[i] describes items[i]. Each reference is released by
  // DeleteAccess or when SetItems rebuilds.
  std::vector<AtkObject*> children;  // one reference each
  std::vector<AccessibleItem> items;
  // Shared so a queued action keeps the handler alive after the area is gone; assigning to its
  // contents updates every child at once.
  std::shared_ptr<AccessibleActionHandler> handler = std::make_shared<AccessibleActionHandler>();
};

constexpr const char* kAccessKey = "orvane-canvas-access";

CanvasAccess* AccessOf(GtkWidget* area) {
  // Null for a null widget, or for one that has no store under kAccessKey.
  return area == nullptr ? nullptr : static_cast<CanvasAccess*>(g_object_get_data(G_OBJECT(area), kAccessKey));
}

// ---- the item's accessible

struct ItemData {
  AccessibleItem item;
  std::shared_ptr<AccessibleActionHandler> handler;
};

// The AtkObject comes first so pointers cast between this struct and AtkObject.
struct OrvaneItemAccessible {
  AtkObject parent;
  ItemData* data;
};
struct OrvaneItemAccessibleClass {
  AtkObjectClass parent_class;
};

void ItemComponentInit(AtkComponentIface* iface);
void ItemActionInit(AtkActionIface* iface);
void ItemValueInit(AtkValueIface* iface);

G_DEFINE_TYPE_WITH_CODE(OrvaneItemAccessible, orvane_item_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ItemComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ItemActionInit)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, ItemValueInit))

ItemData* DataOf(gpointer object) {
  // Valid only on objects of this type, since it reads the field that follows the parent struct.
  return reinterpret_cast<OrvaneItemAccessible*>(object)->data;
}

// Each instance owns its ItemData, which ItemFinalize deletes before chaining up.
void orvane_item_accessible_init(OrvaneItemAccessible* self) { self->data = new ItemData(); }

void ItemFinalize(GObject* object) {
  delete DataOf(object);
  G_OBJECT_CLASS(orvane_item_accessible_parent_class)->finalize(object);
}

AtkStateSet* ItemRefStateSet(AtkObject* object) {
  // Starts from the base class's set and only adds to it.
  AtkStateSet* set = ATK_OBJECT_CLASS(orvane_item_accessible_parent_class)->ref_state_set(object);
  const AccessibleItem& item = DataOf(object)->item;
  namespace as = accessible_state;
  if (item.Has(as::kEnabled)) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (item.Has(as::kShowing)) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  // An item with an action is focusable whether or not it is enabled.
  if (item.hasAction) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (item.Has(as::kFocused)) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (item.role == AccessibleRole::kCheckBox) atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
  if (item.Has(as::kChecked)) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  return set;
}

gint ItemIndexInParent(AtkObject* object) {
  AtkObject* parent = atk_object_get_parent(object);
  // The index comes from the parent widget's store, so a detached child, or one whose parent is
  // not a GTK accessible, gets -1.
  if (parent == nullptr || !GTK_IS_ACCESSIBLE(parent)) return -1;
  CanvasAccess* access = AccessOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(parent)));
  if (access == nullptr) return -1;
  for (std::size_t i = 0; i < access->children.size(); ++i) {
    if (access->children[i] == object) return static_cast<gint>(i);
  }
  return -1;
}

void orvane_item_accessible_class_init(OrvaneItemAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ItemFinalize;
  ATK_OBJECT_CLASS(klass)->ref_state_set = ItemRefStateSet;
  ATK_OBJECT_CLASS(klass)->get_index_in_parent = ItemIndexInParent;
}

// Item rectangles are relative to the area, so the parent's extents in the same coordinate type
// are added; with no component parent the offsets are 0.
void ItemGetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
  const AccessibleItem& item = DataOf(component)->item;
  gint px = 0, py = 0, pw = 0, ph = 0;
  AtkObject* parent = atk_object_get_parent(ATK_OBJECT(component));
  if (parent != nullptr && ATK_IS_COMPONENT(parent)) atk_component_get_extents(ATK_COMPONENT(parent), &px, &py, &pw, &ph, type);
  if (x) *x = px + item.rect.left;
  if (y) *y = py + item.rect.top;
  if (width) *width = item.rect.Width();
  if (height) *height = item.rect.Height();
}

void ItemComponentInit(AtkComponentIface* iface) { iface->get_extents = ItemGetExtents; }

gint ItemActionCount(AtkAction* action) { return DataOf(action)->item.hasAction ? 1 : 0; }

const gchar* ItemActionName(AtkAction* action, gint index) {
  // Only index 0, named "click", exists, and only for items with an action.
  return index == 0 && DataOf(action)->item.hasAction ? "click" : nullptr;
}

gboolean ItemDoAction(AtkAction* action, gint index) {
  ItemData* data = DataOf(action);
  // Refused for other indexes, for items without an action and for disabled items.
  if (index != 0 || !data->item.hasAction || !data->item.Has(accessible_state::kEnabled)) return FALSE;
  // Carried out from the main loop, not inside the accessibility call: a
  // press may open a modal box.
  struct Call {
    std::shared_ptr<AccessibleActionHandler> handler;
    int id;
  };
  // The Call copies the shared handler and the current item id, so the run still works if the item
  // is replaced first. The destroy notify frees the Call after its single run.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* call = static_cast<Call*>(p);
        // An empty handler is skipped.
        if (*call->handler) (*call->handler)(call->id);
        return G_SOURCE_REMOVE;
      },
      new Call{data->handler, data->item.id}, [](gpointer p) { delete static_cast<Call*>(p); });
  return TRUE;
}

void ItemActionInit(AtkActionIface* iface) {
  iface->get_n_actions = ItemActionCount;
  iface->get_name = ItemActionName;
  iface->do_action = ItemDoAction;
}

void ItemValueAndText(AtkValue* value, gdouble* current, gchar** text) {
  const AccessibleItem& item = DataOf(value)->item;
  if (current) *current = item.value;
  // The text is the item's name, newly allocated for the caller to free.
  if (text) *text = g_strdup(item.name.c_str());
}

AtkRange* ItemRange(AtkValue* value) {
  const AccessibleItem& item = DataOf(value)->item;
  // Items without a value report no range.
  return item.hasValue ? atk_range_new(item.minimum, item.maximum, nullptr) : nullptr;
}

void ItemValueInit(AtkValueIface* iface) {
  iface->get_value_and_text = ItemValueAndText;
  iface->get_range = ItemRange;
}

AtkRole AtkRoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::kPushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::kCheckBox:
      return ATK_ROLE_CHECK_BOX;
    case AccessibleRole::kLink:
      return ATK_ROLE_LINK;
    case AccessibleRole::kLabel:
      return ATK_ROLE_LABEL;
    case AccessibleRole::kProgressBar:
      return ATK_ROLE_PROGRESS_BAR;
  }
  // Any role not listed maps to ATK_ROLE_UNKNOWN.
  return ATK_ROLE_UNKNOWN;
}

// Updates a child to `item`, telling listeners what changed.
void Update(AtkObject* object, const AccessibleItem& item) {
  ItemData* data = DataOf(object);
  // Copied before the store is overwritten so each field can be compared.
  const AccessibleItem before = data->item;
  data->item = item;
  namespace as = accessible_state;
  if (before.name != item.name) {
    atk_object_set_name(object, item.name.c_str());
    // Live items announce a new name only when the running ATK defines the "announcement" signal.
    if (item.Has(as::kLive) && g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0) {
      g_signal_emit_by_name(object, "announcement", item.name.c_str());
    }
  }
  // kEnabled maps to two ATK states, as in ItemRefStateSet; each flipped bit sends one change per
  // listed state.
  const std::pair<unsigned, AtkStateType> states[] = {{as::kEnabled, ATK_STATE_ENABLED},
                                                      {as::kEnabled, ATK_STATE_SENSITIVE},
                                                      {as::kChecked, ATK_STATE_CHECKED},
                                                      {as::kFocused, ATK_STATE_FOCUSED},
                                                      {as::kShowing, ATK_STATE_SHOWING}};
  for (const auto& [bit, state] : states) {
    if (before.Has(bit) != item.Has(bit)) atk_object_notify_state_change(object, state, item.Has(bit));
  }
  // Sent only for items that carry a value.
  if (item.hasValue && before.value != item.value) {
    g_signal_emit_by_name(object, "value-changed", item.value, item.name.c_str());
    g_object_notify(G_OBJECT(object), "accessible-value");
  }
  if (before.rect != item.rect) {
    // Area-relative coordinates, given as x, y, width and height.
    AtkRectangle rect{item.rect.left, item.rect.top, item.rect.Width(), item.rect.Height()};
    g_signal_emit_by_name(object, "bounds-changed", &rect);
  }
}

AtkObject* NewItem(AtkObject* parent, const AccessibleItem& item, const std::shared_ptr<AccessibleActionHandler>& handler) {
  // The new object holds one reference, which the caller takes over.
  AtkObject* object = ATK_OBJECT(g_object_new(orvane_item_accessible_get_type(), nullptr));
  DataOf(object)->item = item;
  DataOf(object)->handler = handler;
  atk_object_set_role(object, AtkRoleOf(item.role));
  atk_object_set_name(object, item.name.c_str());
  // Sets the parent so ItemIndexInParent and ItemGetExtents can reach the area's store and
  // extents.
  atk_object_set_parent(object, parent);
  return object;
}

// ---- the drawing area's accessible: a widget accessible with the items as children

struct OrvaneCanvasAccessible {
  GtkWidgetAccessible parent;
};
struct OrvaneCanvasAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

G_DEFINE_TYPE(OrvaneCanvasAccessible, orvane_canvas_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

void orvane_canvas_accessible_init(OrvaneCanvasAccessible*) {}

gint CanvasChildCount(AtkObject* object) {
  CanvasAccess* access = AccessOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(object)));
  return access == nullptr ? 0 : static_cast<gint>(access->children.size());
}

AtkObject* CanvasRefChild(AtkObject* object, gint index) {
  CanvasAccess* access = AccessOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(object)));
  if (access == nullptr || index < 0 || static_cast<std::size_t>(index) >= access->children.size()) return nullptr;
  // ref_child hands out a new reference, so one is added here; an out-of-range index gives null.
  return ATK_OBJECT(g_object_ref(access->children[static_cast<std::size_t>(index)]));
}

void CanvasInitialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(orvane_canvas_accessible_parent_class)->initialize(object, data);
  atk_object_set_role(object, ATK_ROLE_PANEL);
}

void orvane_canvas_accessible_class_init(OrvaneCanvasAccessibleClass* klass) {
  ATK_OBJECT_CLASS(klass)->get_n_children = CanvasChildCount;
  ATK_OBJECT_CLASS(klass)->ref_child = CanvasRefChild;
  ATK_OBJECT_CLASS(klass)->initialize = CanvasInitialize;
}

// ---- the drawing area subclass that asks for that accessible

struct OrvaneCanvas {
  GtkDrawingArea parent;
};
struct OrvaneCanvasClass {
  GtkDrawingAreaClass parent_class;
};

G_DEFINE_TYPE(OrvaneCanvas, orvane_canvas, GTK_TYPE_DRAWING_AREA)

void orvane_canvas_init(OrvaneCanvas*) {}

void orvane_canvas_class_init(OrvaneCanvasClass* klass) {
  // Makes gtk_widget_get_accessible build the panel accessible for this widget type.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), orvane_canvas_accessible_get_type());
}

// Destroy notify for the store; it drops each child's reference before deleting the store.
void DeleteAccess(gpointer p) {
  auto* access = static_cast<CanvasAccess*>(p);
  for (AtkObject* child : access->children) g_object_unref(child);
  delete access;
}

}  // namespace

GtkWidget* NewAccessibleCanvas() {
  GtkWidget* area = GTK_WIDGET(g_object_new(orvane_canvas_get_type(), nullptr));
  g_object_set_data_full(G_OBJECT(area), kAccessKey, new CanvasAccess(), DeleteAccess);
  return area;
}

void SetItems(GtkWidget* area, const std::vector<AccessibleItem>& items) {
  CanvasAccess* access = AccessOf(area);
  if (access == nullptr) return;
  // Creates the panel accessible on first use, so the children have a parent.
  AtkObject* parent = gtk_widget_get_accessible(area);
  // Same count plus the same id and role at each position; a change in name, state, value or rect
  // alone does not rebuild.
  bool sameShape = access->items.size() == items.size();
  for (std::size_t i = 0; sameShape && i < items.size(); ++i) {
    sameShape = access->items[i].id == items[i].id && access->items[i].role == items[i].role;
  }
  if (sameShape) {
    for (std::size_t i = 0; i < items.size(); ++i) Update(access->children[i], items[i]);
    access->items = items;
    return;
  }
  // The store is emptied before notifying, so a listener that asks the panel during removal finds
  // no stale children.
  std::vector<AtkObject*> old = std::move(access->children);
  access->children.clear();
  access->items.clear();
  // Removed from the last index down, so each reported index is still valid when its signal is
  // sent.
  for (std::size_t i = old.size(); i-- > 0;) {
    g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(i), old[i]);
    atk_object_set_parent(old[i], nullptr);
    g_object_unref(old[i]);
  }
  for (const AccessibleItem& item : items) {
    // Each child is stored before its add signal, so the panel already counts it when listeners
    // react.
    access->children.push_back(NewItem(parent, item, access->handler));
    access->items.push_back(item);
    g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(access->children.size() - 1),
                          access->children.back());
    // A new live item announces its name once when it is created.
    if (item.Has(accessible_state::kLive) && g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0) {
      g_signal_emit_by_name(access->children.back(), "announcement", item.name.c_str());
    }
  }
}

void SetActionHandler(GtkWidget* area, AccessibleActionHandler handler) {
  // Has no effect on an area without a store.
  if (CanvasAccess* access = AccessOf(area)) *access->handler = std::move(handler);
}

}  // namespace orvane::platform::gtk_access
