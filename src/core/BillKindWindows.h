// A subsystem's windows by their classes: the registrations every subsystem uses, written once,
// so that each registration names only its kind or caption and its class.
// A kind's list is a tab window under the class name and caption of the kind's row; its editor is
// created without an owner for one modal run in the mode asked (otAdd with an empty code, otEdit
// or otView of the bill) and freed on return, also when an exception passes.
#pragma once

#include "core/MainForm.h"
#include "core/rules/BillKinds.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

// The factory of a window made without arguments.
template <class Window>
QWidget *NewWindow()
{
    return new Window;
}

// A tab window made without arguments, registered under the class name its Q_OBJECT gives it.
template <class Window>
void RegisterTabClass(const QString &caption)
{
    static_assert(QtPrivate::HasQ_OBJECT_Macro<Window>::Value, "the class name is the meta-object's");
    RegisterTabWindow(QString::fromLatin1(Window::staticMetaObject.className()), caption, NewWindow<Window>);
}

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
    RegisterTabWindow(k.listClass, k.listCaption, NewWindow<List>);
}

// A kind's list and editor as one fact of a subsystem's table (ClassesOf), registered together
// (RegisterKinds) or, where windows and editors are registered apart, each half on its own.
struct KindClasses
{
    std::function<void()> registerList;
    std::function<void()> registerEditor;
};

template <class List, class Editor>
KindClasses ClassesOf(bills::BillKindId kind, std::function<void(Editor &)> prepare = {})
{
    return {[kind] { RegisterListClass<List>(kind); },
            [kind, prepare] { RegisterEditorClass<Editor>(kind, prepare); }};
}

inline void RegisterLists(const std::vector<KindClasses> &kinds)
{
    for (const KindClasses &k : kinds)
        k.registerList();
}

inline void RegisterEditors(const std::vector<KindClasses> &kinds)
{
    for (const KindClasses &k : kinds)
        k.registerEditor();
}

inline void RegisterKinds(const std::vector<KindClasses> &kinds)
{
    RegisterLists(kinds);
    RegisterEditors(kinds);
}
