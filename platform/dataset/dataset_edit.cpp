// Editing in the table engine: the edit buffer of the row being edited or inserted,
// and posting, cancelling and deleting rows.
#include "platform/dataset/dataset_p.h"

#include <algorithm>

namespace platform {

void Dataset::Impl::updateRecord()
{
    if (editing())
        emit q->updateRecord();
}

void Dataset::Impl::endEdit()
{
    // The controls' text is taken first, so typing never written to a field still counts as a
    // change.
    updateRecord();
    if (!editing())
        return;
    if (editBuf.modified)
        postRecord();
    else
        cancel();
}

void Dataset::Impl::beginInsert(bool atEnd)
{
    requireActive();
    // The one edit buffer is reused for the new row, so a pending edit is posted or abandoned
    // first.
    endEdit();
    const Spot before = spot();
    // Lets cancel return to the row that was current before the insert.
    editBuf.preInsertSlot = curSlot();
    editBuf.row.assign(size_t(storedCount()), QVariant());
    // Master link values fill the new row, yet modified stays false, so a row holding only them is
    // cancelled by endEdit.
    fillFromMaster(editBuf.row);
    editBuf.modified = false;
    editBuf.slot = -1;
    // Five visible rows with the cursor at 2: insert shows the new row at 2, append at 5.
    editBuf.insPos = atEnd || cur < 0 ? viewSize() : cur;
    st = DatasetState::Insert;
    cur = editBuf.insPos;
    eof = false;
    bof = false;
    sigInserted(editBuf.insPos);
    sigState();
    settle(before);
    emit q->afterInsert();
}

void Dataset::Impl::edit()
{
    requireActive();
    if (editing())
        return;
    const int slot = curSlot();
    if (slot < 0)
        raise(DatasetError::EmptyDataset, QStringLiteral("Набор данных%1 пуст").arg(label()));
    // The stored row stays unchanged until post.
    editBuf.row = store.row(slot);
    editBuf.slot = slot;
    editBuf.modified = false;
    st = DatasetState::Edit;
    sigState();
}

void Dataset::Impl::setFieldValue(int f, QVariant v)
{
    requireEditing();
    if (f >= storedCount()) {
        // A lookup field is not stored: writing it sets this row's key fields, and each of them is
        // signalled as changed.
        for (int k : writeLookup(f, v))
            sigField(fields[size_t(k)].get());
    } else {
        editBuf.row[size_t(f)] = std::move(v);
    }
    editBuf.modified = true;
    sigField(fields[size_t(f)].get());
    sigRowChanged(cur);
    syncDetails();
}

void Dataset::Impl::post()
{
    updateRecord();
    postRecord();
}

void Dataset::Impl::postRecord()
{
    if (!editing())
        return;
    emit q->beforePost();
    // A beforePost handler may already have posted or cancelled the row.
    if (!editing())
        return;
    // Runs before any change, so a refusal leaves the table and the edit state as they were.
    checkUnique();
    const Spot before = spot();
    if (st == DatasetState::Edit)
        postEdit();
    else
        postInsert();
    ++changes;
    editBuf.modified = false;
    const int n = viewSize();
    eof = n == 0;
    bof = n == 0;
    sigState();
    settle(before, NoScroll);
    emit q->afterPost();
}

void Dataset::Impl::postEdit()
{
    const int slot = editBuf.slot;
    // The old key leaves the unique bookkeeping before the values are replaced, and the new key
    // enters after, so the row never clashes with itself.
    uniqueRemove(slot);
    const int oldIdx = removeSlot(slot);
    store.replace(slot, editBuf.row);
    editBuf.row = Row();
    editBuf.slot = -1;
    st = DatasetState::Browse;
    // A new version makes lookup caches built from this table rebuild on their next read.
    version = nextVersion();
    uniqueAdd(slot);
    placePosted(slot, oldIdx);
}

void Dataset::Impl::postInsert()
{
    const int slot = store.slotCount();
    store.append(editBuf.row);
    editBuf.row = Row();
    version = nextVersion();
    uniqueAdd(slot);
    const int at = editBuf.insPos;
    st = DatasetState::Browse;
    editBuf.insPos = -1;
    placePosted(slot, at);
}

void Dataset::Impl::placePosted(int slot, int oldIdx)
{
    // A row that sorts back into its old position is only reported as changed, with no removal and
    // insertion.
    if (oldIdx >= 0 && wouldBeIndex(slot) == oldIdx) {
        addSlot(slot);
        cur = oldIdx;
        sigRowChanged(oldIdx);
        return;
    }
    const int n = viewSize();
    // Edited row 3 of 5 now sorting first: cur 3, rowsRemoved(3), addSlot gives 0, cur 0,
    // rowsInserted(0). When the filter or link hides the row, the cursor stays at the clamped old
    // position.
    cur = n == 0 ? -1 : std::min(std::max(oldIdx, 0), n - 1);
    // For an insert, this removes the placeholder row that beginInsert announced.
    if (oldIdx >= 0)
        sigRemoved(oldIdx);
    const int idx = addSlot(slot);
    if (idx >= 0) {
        cur = idx;
        sigInserted(idx);
    }
}

void Dataset::Impl::cancel()
{
    if (st == DatasetState::Insert) {
        const Spot before = spot();
        const int at = editBuf.insPos;
        st = DatasetState::Browse;
        editBuf.clear();
        const int n = viewSize();
        // Goes back to the row current before the insert if it is still visible, otherwise to the
        // new row's position, clamped.
        const int p = editBuf.preInsertSlot >= 0 ? indexIn(view(), editBuf.preInsertSlot, full, false) : -1;
        cur = p >= 0 ? p : (n == 0 ? -1 : std::min(at, n - 1));
        eof = n == 0;
        bof = n == 0;
        sigRemoved(at);
        sigState();
        settle(before);
    } else if (st == DatasetState::Edit) {
        const bool changed = editBuf.modified;
        st = DatasetState::Browse;
        editBuf.clear();
        if (changed)
            sigRowChanged(cur);
        sigState();
        syncDetails();
    }
}

void Dataset::Impl::deleteRecord()
{
    requireActive();
    if (st == DatasetState::Insert) {
        // Deleting a new row only discards it; nothing stored is removed.
        cancel();
        return;
    }
    if (st == DatasetState::Edit)
        cancel();
    const int slot = curSlot();
    if (slot < 0)
        raise(DatasetError::EmptyDataset, QStringLiteral("Набор данных%1 пуст").arg(label()));
    const Spot before = spot();
    uniqueRemove(slot);
    const int at = removeSlot(slot);
    store.remove(slot);
    version = nextVersion();
    ++changes;
    const int n = viewSize();
    // The cursor keeps its position, now on the next row or on the new last one: 4 rows, delete at
    // 3 gives n=3 and cur=2.
    cur = n == 0 ? -1 : std::min(std::max(at, 0), n - 1);
    eof = n == 0;
    bof = n == 0;
    if (at >= 0)
        sigRemoved(at);
    settle(before);
    emit q->afterDelete();
}

// =================================================================================
// Dataset: editing
// =================================================================================

void Dataset::append()
{
    // catchUp first brings a table left behind by a walk up to its master's row, as in each method
    // here.
    d->catchUp();
    d->beginInsert(true);
}

void Dataset::insert()
{
    d->catchUp();
    d->beginInsert(false);
}

void Dataset::edit()
{
    d->catchUp();
    d->edit();
}

void Dataset::post()
{
    d->catchUp();
    d->post();
}

void Dataset::cancel()
{
    d->catchUp();
    d->cancel();
}

void Dataset::deleteRecord()
{
    d->catchUp();
    d->deleteRecord();
}

void Dataset::checkBrowseMode()
{
    d->catchUp();
    d->endEdit();
}

void Dataset::setStartingValue(const QString &field, const QVariant &value)
{
    d->catchUp();
    if (d->st != DatasetState::Insert)
        d->raise(DatasetError::NotEditing, QStringLiteral("Набор данных%1 не в режиме вставки").arg(d->label()));
    // Saved and restored around the write, so a starting value does not count as a change.
    const bool modified = d->editBuf.modified;
    fieldByName(field)->setValue(value);
    d->editBuf.modified = modified;
}

bool Dataset::modified() const
{
    d->catchUp();
    return d->editBuf.modified;
}

} // namespace platform
