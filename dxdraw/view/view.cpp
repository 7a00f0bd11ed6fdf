/*
 * Links views into a ring per group, carries messages and passes down the tree, and decides when a
 * destroyed view is freed. Destroy detaches a view and hands it to DeleteView, which frees it at
 * once or queues it while a pass is open. A loop through ChildWalk opens such a pass and registers
 * with its group, so RemoveChild can correct the walk's position when a handler takes views out of
 * the ring.
 */
#include "dxdraw/view/view.h"

#include <vector>

#include "lib/debug.h"

namespace nesu {

namespace {

// Views destroyed while a pass is open.
std::vector<ssView*>& Deferred() {
    static std::vector<ssView*> views;
    return views;
}

// The children of g, newest first.
std::vector<ssView*> ChildrenNewestFirst(ssGroup* g) {
    std::vector<ssView*> out;
    for (ssView* v = g->GetFirstChild(); v; v = v->GetNextSibling()) out.push_back(v);
    return {out.rbegin(), out.rend()};
}

}  // namespace

// ---- passes and deferred freeing ----

void ViewPassScope::FreeDeferred() {
    // Destructors run outside every pass and free what they destroy at once.
    pending_ = false;
    std::vector<ssView*>& deferred = Deferred();
    while (!deferred.empty()) {
        // The swap leaves the shared list empty while destructors run, so a view queued meanwhile
        // lands in a new batch and can't disturb the loop over this one.
        std::vector<ssView*> batch;
        batch.swap(deferred);
        for (ssView* v : batch) delete v;
    }
}

void DeleteView(ssView* view) {
    if (!view) return;
    if (ViewPassScope::depth_ > 0) {
        Deferred().push_back(view);
        ViewPassScope::pending_ = true;
    } else {
        delete view;
    }
}

// ---- ssView ----

ssView::~ssView() { Unlink(); }

void ssView::Unlink() {
    ssGroup* parent = m_pParent;
    if (!parent) return;
    // An only child points at itself and leaves no active view behind. With A, B, C from oldest to
    // newest, removing an active C makes A active.
    ssView* next = m_pNext;
    bool wasActive = parent->m_pActive == this;
    parent->RemoveChild(this);
    if (wasActive) parent->SetActiveChild(next != this ? next : nullptr);
    m_pParent = nullptr;
    m_pNext = nullptr;
}

void ssView::Detach() {
    OnMessage(VIEWMSG_DETACHING, 0, 0);
    Hide();
    Unlink();
}

int ssView::Destroy() {
    Detach();
    // The view may be gone after this call, so nothing below may touch its members.
    DeleteView(this);
    return 0;
}

uint32_t ssView::OnMessage(uint32_t msg, ViewWord a, ViewWord /*b*/) {
    if (msg == VIEWMSG_COUNT) ++*reinterpret_cast<int32_t*>(a);
    return 1;
}

ViewWord ssView::Send(uint32_t mode, uint32_t msg, ViewWord a, ViewWord b) {
    if (mode <= SENDMODE_BROADCAST) return OnMessage(msg, a, b);
    if (mode == SENDMODE_FIND) return OnMessage(msg, a, b) == 0 ? reinterpret_cast<ViewWord>(this) : 0;
    return 1;
}

void ssView::SetFlags(uint16_t mask, bool on) {
    if (on)
        m_nFlags |= mask;
    else
        m_nFlags &= static_cast<uint16_t>(~mask);
}

void ssView::Show() {
    if (!(m_nFlags & VIEW_SHOWN)) SetFlags(VIEW_SHOWN, true);
}

void ssView::Hide() {
    if (m_nFlags & VIEW_SHOWN) SetFlags(VIEW_SHOWN, false);
}

ssView* ssView::GetNextSibling() const {
    // The newest view's next wraps round to the oldest, so the newest has to be caught here.
    if (!m_pParent || m_pParent->m_pNewest == this) return nullptr;
    return m_pNext;
}

ssView* ssView::GetPrevSibling() const {
    if (!m_pParent) return nullptr;
    ssView* v = m_pParent->GetFirstChild();
    if (v == this) return nullptr;
    for (; v && v->m_pNext != this; v = v->m_pNext)
        if (v == m_pParent->m_pNewest) return nullptr;  // not in the ring
    return v;
}

// ---- ssGroup ----

ssGroup::~ssGroup() {
    for (ssView* v; (v = m_pNewest) != nullptr;) {
        v->Destroy();
        // Only the pointer value is compared, as v may already be freed. Without the unlink, a
        // view that stayed would keep the loop from ending.
        if (m_pNewest == v) {  // a Destroy that kept the view linked
            v->Unlink();
        }
    }
    m_pActive = nullptr;
    // A walk still open over this group (only possible when the group is
    // deleted directly inside a pass) ends here.
    for (ChildWalk* w = m_pWalks; w; w = w->outer_) {
        w->group_ = nullptr;
        w->next_ = nullptr;
    }
}

void ssGroup::Detach() {
    // Runs over a copy of the child list, so a Hide that changes the ring doesn't upset the
    // iteration.
    for (ssView* v : ChildrenNewestFirst(this))
        if (v->m_pParent == this) v->Hide();
    for (ssView* v; (v = m_pNewest) != nullptr;) {
        v->Destroy();
        if (m_pNewest == v) v->Unlink();
    }
    m_pActive = nullptr;
    ssView::Detach();
}

uint32_t ssGroup::OnMessage(uint32_t msg, ViewWord a, ViewWord b) {
    if (msg == VIEWMSG_COUNT) {
        ++*reinterpret_cast<int32_t*>(a);
        ChildWalk walk(this);
        while (ssView* v = walk.Next()) v->OnMessage(msg, a, b);
    }
    return 1;
}

ViewWord ssGroup::Send(uint32_t mode, uint32_t msg, ViewWord a, ViewWord b) {
    switch (mode) {
        case SENDMODE_SELF:
            return OnMessage(msg, a, b);
        case SENDMODE_ACTIVE:
            // A group with no active child ends the chain by answering 1, without passing the
            // message to its own OnMessage.
            return m_pActive ? m_pActive->Send(mode, msg, a, b) : 1;
        case SENDMODE_OLDEST:
            return m_pNewest ? GetFirstChild()->Send(mode, msg, a, b) : 1;
        case SENDMODE_BROADCAST: {
            OnMessage(msg, a, b);
            ChildWalk walk(this);
            while (ssView* v = walk.Next()) v->Send(mode, msg, a, b);
            return 1;
        }
        case SENDMODE_FIND: {
            // ssView is a virtual base, so its address can differ from the group's. Converting
            // first gives the caller the ssView* it reads back.
            if (OnMessage(msg, a, b) == 0) return reinterpret_cast<ViewWord>(static_cast<ssView*>(this));
            ChildWalk walk(this);
            while (ssView* v = walk.Next())
                if (ViewWord found = v->Send(mode, msg, a, b)) return found;
            return 0;
        }
        default:
            return 1;
    }
}

void ssGroup::AddChild(ssView* v) {
    if (!v) return;
    NESU_ASSERT(v->m_pParent == nullptr);
    if (v->m_pParent) return;
    v->m_pParent = this;
    if (!m_pNewest) {
        v->m_pNext = v;
    } else {
        // With A oldest and B newest, adding C sets C's next to A and B's next to C, which closes
        // the ring again.
        v->m_pNext = m_pNewest->m_pNext;
        m_pNewest->m_pNext = v;
    }
    m_pNewest = v;
    v->OnMessage(VIEWMSG_ATTACHED, 0, 0);
}

void ssGroup::RemoveChild(ssView* v) {
    if (!v || !m_pNewest) return;
    ssView* pred = m_pNewest;
    while (pred->m_pNext != v) {
        pred = pred->m_pNext;
        if (pred == m_pNewest) return;  // not a child
    }
    // Walks in progress skip v, or end before it when it was their last.
    for (ChildWalk* w = m_pWalks; w; w = w->outer_) {
        if (!w->next_) continue;
        // When a walk over A, B, C has returned A, removing B moves next_ to C, while removing C
        // moves last_ back to B.
        if (w->next_ == v)
            w->next_ = (w->last_ == v) ? nullptr : v->m_pNext;
        else if (w->last_ == v)
            w->last_ = pred;
    }
    if (pred == v) {  // the only child
        m_pNewest = nullptr;
        return;
    }
    pred->m_pNext = v->m_pNext;
    if (m_pNewest == v) m_pNewest = pred;
}

void ssGroup::SetActiveChild(ssView* v) {
    if (v == m_pActive) return;
    if (m_pActive) m_pActive->SetFlags(VIEW_ACTIVE, false);
    if (v) v->SetFlags(VIEW_ACTIVE, true);
    m_pActive = v;
}

void ssGroup::UpdateChildren() {
    // The walk holds a pass open, so a view that destroys itself in Update stays allocated until
    // the outermost pass ends.
    ChildWalk walk(this);
    while (ssView* v = walk.Next()) v->Update();
}

void ssGroup::DrawChildren(DxDraw::DRAWCONTEXT* ctx) {
    ChildWalk walk(this);
    while (ssView* v = walk.Next()) v->Draw(ctx);
}

}  // namespace nesu
