// The view tree: ssView, the node every view shares, and ssGroup, a view
// that holds children.
//
// A group keeps its children in a ring through their next pointers: the
// group points at the newest child and the newest child's next is the
// oldest. Passes visit the children oldest first (later children are drawn
// over earlier ones); hit tests ask the newest first.
//
// Views are created with new and end through Destroy (or their group's
// Detach, which destroys the subtree). While a pass over the tree runs
// (update, draw, a broadcast, a message to every child), views destroyed
// from inside it are detached at once, with their dirty report, but freed
// only when the outermost pass ends; a pass never visits a child removed
// before its turn nor one added after the pass began.
#pragma once

#include <cstdint>

#include "dxdraw/view/view_message.h"

namespace nesu {

namespace DxDraw {
struct DRAWCONTEXT;
class DxSprite;
class DxScreenSurface;
}  // namespace DxDraw

inline constexpr uint16_t VIEW_SHOWN = 0x1;   // the view and its subtree are drawn
inline constexpr uint16_t VIEW_ACTIVE = 0x4;  // the view is its group's active child

class ssGroup;

class ssView {
public:
    ssView() = default;
    ssView(const ssView&) = delete;
    ssView& operator=(const ssView&) = delete;
    // A view deleted while it is still linked is unlinked first.
    virtual ~ssView();

    // DETACHING to itself, Hide, then out of the parent's ring; when it was
    // the active child, activity goes to the next view in ring order.
    virtual void Detach();
    // Detach, then delete; answers 0.
    virtual int Destroy();
    // The base answers VIEWMSG_COUNT by adding 1 to *(int32_t*)a, and 1 to
    // every message.
    virtual uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b);
    // Delivers by SendMode. Mode 4 answers a view (as ssView*) or 0.
    virtual ViewWord Send(uint32_t mode, uint32_t msg, ViewWord a, ViewWord b);
    virtual void Update() {}
    virtual void Draw(DxDraw::DRAWCONTEXT* /*ctx*/) {}
    virtual void SetFlags(uint16_t mask, bool on);
    // SetFlags(VIEW_SHOWN, ...) only when the flag changes.
    virtual void Show();
    virtual void Hide();

    ssGroup* GetParent() const { return m_pParent; }
    // The next newer sibling, null after the newest or outside a tree.
    ssView* GetNextSibling() const;
    // The next older sibling, null before the oldest or outside a tree.
    ssView* GetPrevSibling() const;
    uint16_t GetFlags() const { return m_nFlags; }
    bool IsShown() const { return (m_nFlags & VIEW_SHOWN) != 0; }

protected:
    // Takes the view out of its parent's ring (handing on activity) and
    // clears parent and next; no messages.
    void Unlink();

    ssGroup* m_pParent = nullptr;
    ssView* m_pNext = nullptr;
    uint16_t m_nFlags = VIEW_SHOWN;

    friend class ssGroup;
};

// Deletes a view now, or at the end of the pass over the tree that is
// running.
void DeleteView(ssView* view);

// Marks a pass over the tree; views destroyed while one is open are freed
// when the outermost closes.
class ViewPassScope {
public:
    ViewPassScope() { ++depth_; }
    ~ViewPassScope() {
        if (--depth_ == 0 && pending_) FreeDeferred();
    }
    ViewPassScope(const ViewPassScope&) = delete;
    ViewPassScope& operator=(const ViewPassScope&) = delete;

private:
    static void FreeDeferred();
    static inline int depth_ = 0;
    static inline bool pending_ = false;  // views wait to be freed
    friend void DeleteView(ssView* view);
};

class ssGroup : public virtual ssView {
public:
    ssGroup() = default;
    // Destroys the children still linked.
    ~ssGroup() override;

    // Hides every child (newest first), destroys every child (newest first),
    // clears the active child and detaches the group itself.
    void Detach() override;
    // VIEWMSG_COUNT: adds 1 and passes the message to every child.
    uint32_t OnMessage(uint32_t msg, ViewWord a, ViewWord b) override;
    ViewWord Send(uint32_t mode, uint32_t msg, ViewWord a, ViewWord b) override;
    void Update() override { UpdateChildren(); }
    void Draw(DxDraw::DRAWCONTEXT* ctx) override { DrawChildren(ctx); }

    // Links v as the newest child and sends it VIEWMSG_ATTACHED. A view that
    // is still linked into a group is refused with an assertion.
    void AddChild(ssView* v);
    // Takes v out of the ring; v's own fields are left to the caller. A view
    // that is not a child changes nothing.
    void RemoveChild(ssView* v);
    // Moves VIEW_ACTIVE from the old active child to v (or to none).
    void SetActiveChild(ssView* v);
    ssView* GetActiveChild() const { return m_pActive; }
    // The oldest child, null when empty.
    ssView* GetFirstChild() const { return m_pNewest ? m_pNewest->m_pNext : nullptr; }
    ssView* GetNewestChild() const { return m_pNewest; }

    // Update / Draw of each child, oldest first.
    void UpdateChildren();
    void DrawChildren(DxDraw::DRAWCONTEXT* ctx);

    // Visits the children that were linked when it began, oldest first,
    // following removals from the ring as they happen. Holds a pass open.
    class ChildWalk {
    public:
        explicit ChildWalk(ssGroup* group)
            : group_(group), next_(group->GetFirstChild()), last_(group->m_pNewest), outer_(group->m_pWalks) {
            group->m_pWalks = this;
        }
        ~ChildWalk() {
            if (group_) group_->m_pWalks = outer_;
        }
        ChildWalk(const ChildWalk&) = delete;
        ChildWalk& operator=(const ChildWalk&) = delete;
        // The next child to visit, null at the end.
        ssView* Next() {
            ssView* v = next_;
            if (v) next_ = (v == last_) ? nullptr : v->m_pNext;
            return v;
        }

    private:
        ViewPassScope pass_;
        ssGroup* group_;
        ssView* next_;
        ssView* last_;
        ChildWalk* outer_;
        friend class ssGroup;
    };

protected:
    ssView* m_pNewest = nullptr;
    ssView* m_pActive = nullptr;

private:
    ChildWalk* m_pWalks = nullptr;

    friend class ssView;
};

}  // namespace nesu
