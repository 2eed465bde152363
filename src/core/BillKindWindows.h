// A bill kind's windows by their classes: the registrations every subsystem uses, written once.
// The list is a tab window under the class name and caption of the kind's row; the editor is
// created without an owner for one modal run in the mode asked (otAdd with an empty code, otEdit
// or otView of the bill) and freed on return, also when an exception passes.
#pragma once

#include "core/MainForm.h"
#include "core/rules/BillKinds.h"

#include <functional>
#include <memory>

// Editor: a window with AddRecord(), EditRecord(code) and ViewRecord(code) that runs modally.
// prepare, when given, runs on the new editor before its mode (a dialog shared by two kinds is
// told which one it edits). The editor window is registered too (EditorWindowFactory).
template <class Editor>
void RegisterEditorClass(bills::BillKindId kind, std::function<void(Editor &)> prepare = {})
{
    auto make = [prepare] {
        auto editor = std::make_unique<Editor>();
        if (prepare)
            prepare(*editor);
        return editor;
    };
    RegisterEditorWindow(kind, [make]() -> QWidget * { return make().release(); });
    bills::RegisterBillEditor(kind, [make](TOpType mode, const QString &code) {
        auto editor = make();
        switch (mode) {
        case otAdd:
            editor->AddRecord();
            break;
        case otEdit:
            editor->EditRecord(code);
            break;
        case otView:
            editor->ViewRecord(code);
            break;
        }
    });
}

// List: the kind's list window, made without arguments.
template <class List>
void RegisterListClass(bills::BillKindId kind)
{
    const bills::BillKind &k = bills::KindOf(kind);
    RegisterTabWindow(k.listClass, k.listCaption, []() -> QWidget * { return new List; });
}
