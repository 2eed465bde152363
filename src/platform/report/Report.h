// The report engine: a template, named data sources, variables and declared functions in; prepared
// pages out, to be previewed, printed or exported. Knows nothing of the business it prints.
//
// Typical use:
//   report::Report r;
//   r.loadFromBytes(bytes);
//   r.setDataSource("主表", report::currentRowOf(head));
//   r.setDataSource("从表", report::allRowsOf(lines));
//   r.addCategory(" 用户变量"); r.addVariable(" 用户变量", "SumRow", "10");
//   r.declareFunction("function SmallToBig(dSmall: real): string;");
//   r.setFunctionHandler(...);
//   r.prepare();  r.showPreview(parent);   // or print(...), exportPdf(...)
// Every failure throws report::Error with a reason naming the problem.
#pragma once

#include "DataSource.h"
#include "Error.h"
#include "Template.h"

#include <QObject>
#include <QImage>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QPainter;
class QPrinter;
class QWidget;

namespace report {

// One drawn thing of a prepared page, in millimetres from the page's top-left corner.
struct PreparedItem
{
    const ReportObject *object = nullptr;   // style and kind; owned by the prepared report
    QRectF rect;
    QString text;                           // text, field and barcode content
    std::optional<db::Decimal4> number;     // the number behind a text that is one numeric value
    bool blank = false;                     // padding row: frame only
};

struct PreparedPage
{
    QSizeF size;                            // mm
    std::vector<PreparedItem> items;
};

struct PreparedReport
{
    std::shared_ptr<const Template> source;  // the objects the items point at
    std::vector<PreparedPage> pages;
    std::map<const ReportObject *, QImage> images;   // decoded pictures
};

enum class ExportFormat { Pdf, Html, Rtf, Xlsx, Png, Jpeg };

class Report : public QObject
{
    Q_OBJECT
public:
    using FunctionHandler = std::function<std::optional<QVariant>(const QString &name, const QVariantList &args)>;

    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // Template.
    void clear();                                  // empty template, prepared pages dropped
    void loadFromBytes(const QByteArray &bytes);   // throws Error; the old template stays on failure
    void loadFromFile(const QString &path);
    void saveToFile(const QString &path) const;
    QByteArray saveToBytes() const;
    QString fileName() const { return m_fileName; }  // the file last loaded or saved
    Template &templ() { return *m_template; }
    const Template &templ() const { return *m_template; }
    void setTemplate(Template t);

    // Data.
    void setDataSource(const QString &name, std::shared_ptr<DataSource> source);
    void clearDataSources();

    // Variables: categories hold variables whose values are expressions (text "'abc'" is the text
    // abc, "10" the number 10); names are looked up without regard to case over all categories.
    void clearVariables();
    void addCategory(const QString &category);
    void addVariable(const QString &category, const QString &name, const QString &expression);
    // A variable holding a value as it is (dates, for instance).
    void addVariableValue(const QString &category, const QString &name, const QVariant &value);
    QStringList categories() const;
    QStringList variables(const QString &category) const;

    // Script functions: declared with their signature ("function SmallToBig(dSmall: real): string;"),
    // answered by the handler (name as declared, arguments in order; nothing = the call fails).
    void declareFunction(const QString &declaration);   // throws Error on a declaration it cannot read
    void setFunctionHandler(FunctionHandler handler);

    // Runs data and expressions into pages. Throws Error (unknown field, bad expression...).
    void prepare();
    bool isPrepared() const { return m_prepared != nullptr; }
    int pageCount() const;
    const PreparedReport &prepared() const;   // throws Error when not prepared

    // Drawing: the page fills the painter's device from its top-left corner at the device's
    // resolution; `offset` (device pixels) moves it.
    void renderPage(int page, QPainter &painter, const QPointF &offset = QPointF()) const;
    QImage pageImage(int page, double dpi) const;

    // Exports of the prepared pages (prepare() first). Images: one file per page; with more than one
    // page the page number is added before the suffix ("bill_1.png"). Returns the files written.
    void exportPdf(const QString &path) const;
    void exportHtml(const QString &path) const;
    // A word-processor document: each page of the report a page of its size, each text at its place.
    void exportRtf(const QString &path) const;
    void exportXlsx(const QString &path) const;
    QStringList exportImages(const QString &path, const char *format = "PNG", double dpi = 150) const;
    // By format; returns the files written.
    QStringList exportTo(ExportFormat format, const QString &path) const;
    static std::optional<ExportFormat> formatForSuffix(const QString &path);

    // Printing: to the named printer (the system default when empty), through the print dialog
    // when asked. False when the dialog was cancelled; throws Error when printing failed.
    // afterPrint is emitted after pages went to a printer.
    bool print(const QString &printerName, bool showDialog, QWidget *parent = nullptr);
    void printTo(QPrinter &printer);

    // The modal preview window.
    void showPreview(QWidget *parent = nullptr);

Q_SIGNALS:
    void afterPrint();

private:
    friend class Engine;
    struct Variable { QString category, name, expression; std::optional<QVariant> value; };
    struct Function { QString name; int arity = 0; QString declaration; };

    std::shared_ptr<Template> m_template;
    QString m_fileName;
    std::map<QString, std::shared_ptr<DataSource>> m_sources;
    QStringList m_categories;
    std::vector<Variable> m_variables;
    std::vector<Function> m_functions;
    FunctionHandler m_handler;
    std::unique_ptr<PreparedReport> m_prepared;
};

} // namespace report
