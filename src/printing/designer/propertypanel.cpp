/*
 * Builds the form beside the design canvas that shows and edits the first selected element, or the
 * height of the selected band when no element is selected. refresh copies the canvas's selection
 * and the document's element into the editors while refreshing_ is set, hiding the rows that the
 * element's kind does not use. Each editor's signal goes through apply, which copies the element,
 * edits the copy and hands it to the document as one named change. The panel refreshes on each
 * selection change and each document change, so undo and redo also reach the editors.
 */
#include "printing/designer/propertypanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "printing/designer/designcanvas.h"
#include "printing/designer/scriptdialog.h"
#include "printing/pipelinefields.h"

namespace printing::designer {

namespace {

// Gives the bold title above the form. A value outside the listed kinds gets an empty title.
QString kindName(ElementKind k) {
    switch (k) {
        case ElementKind::Label:
            return QStringLiteral("Rótulo");
        case ElementKind::DBText:
            return QStringLiteral("Texto de dados");
        case ElementKind::Memo:
            return QStringLiteral("Memo");
        case ElementKind::RichText:
            return QStringLiteral("Texto formatado");
        case ElementKind::Line:
            return QStringLiteral("Linha");
        case ElementKind::Calc:
            return QStringLiteral("Soma");
        case ElementKind::Variable:
            return QStringLiteral("Variável");
        case ElementKind::Region:
            return QStringLiteral("Região");
        case ElementKind::SubReport:
            return QStringLiteral("Sub-relatório");
    }
    return {};
}

// What the program does to elements of some report names before each print.
QString nameHint(const Element& e) {
    // Only this name is compared in upper case, so any capitalisation of RELATORIODATA matches;
    // the names further down must match exactly.
    const QString n = e.name.toUpper();
    if (e.kind == ElementKind::Label && n == QLatin1String("RELATORIODATA"))
        return QStringLiteral(
            "O programa escreve a cidade e a data neste rótulo antes de cada "
            "impressão. Com outro nome, ele imprime o próprio texto.");
    if (e.kind == ElementKind::Label &&
        (e.name == QLatin1String("lbDesc") || e.name == QLatin1String("lbDesc1")))
        return QStringLiteral(
            "O programa escreve o título conforme o fornecedor seja "
            "cadastrado ou não. Com outro nome, ele imprime o próprio texto.");
    // Unlike the two hints above, this one applies to elements of any kind, not only labels.
    if (e.name == QLatin1String("lbCodigo") || e.name == QLatin1String("txCodigo") ||
        e.name == QLatin1String("lbCodigo1") || e.name == QLatin1String("txCodigo1"))
        return QStringLiteral("O programa mostra este elemento só para fornecedor cadastrado.");
    return {};
}

// Creates an editor for a length in millimetres: one decimal, steps of 0.1, from min up to 2000.
// With keyboard tracking off, valueChanged fires once when typing ends rather than on each digit,
// so typing 12.5 records one change, not three.
QDoubleSpinBox* millimetres(QWidget* parent, double min) {
    auto* s = new QDoubleSpinBox(parent);
    s->setRange(min, 2000);
    s->setDecimals(1);
    s->setSingleStep(0.1);
    s->setSuffix(QStringLiteral(" mm"));
    s->setKeyboardTracking(false);
    return s;
}

}  // namespace

PropertyPanel::PropertyPanel(DesignDocument& doc, DesignCanvas& canvas, QWidget* parent)
    : QWidget(parent), doc_(doc), canvas_(canvas) {
    setObjectName(QStringLiteral("propriedades"));
    // The Brazilian Portuguese locale makes the spin boxes show and read numbers with a decimal
    // comma.
    setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto* column = new QVBoxLayout(this);
    // Taller than the window, the panel scrolls rather than squeeze its editors.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    kind = new QLabel(this);
    QFont bf = kind->font();
    bf.setBold(true);
    kind->setFont(bf);
    column->addWidget(kind);
    hint = new QLabel(this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #805000;"));
    column->addWidget(hint);
    form_ = new QFormLayout;
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addLayout(form_);
    column->addStretch(1);

    name = new QLineEdit(this);
    form_->addRow(QStringLiteral("Nome"), name);
    caption = new QLineEdit(this);
    form_->addRow(QStringLiteral("Texto"), caption);
    pipeline = new QComboBox(this);
    // Each item shows the pipeline's caption and stores its name as item data. The pipeline
    // handler and refresh both work through that data, not through the caption.
    for (const PipelineFields& p : proposalPipelines())
        pipeline->addItem(p.caption, p.name);
    form_->addRow(QStringLiteral("Pipeline"), pipeline);
    field = new QComboBox(this);
    form_->addRow(QStringLiteral("Campo"), field);
    family = new QComboBox(this);
    // The list is editable so a family that is not listed can be typed in.
    family->setEditable(true);
    family->addItems({QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                      QStringLiteral("Courier New"), QStringLiteral("Tahoma"),
                      QStringLiteral("Roman 6cpi")});
    form_->addRow(QStringLiteral("Fonte"), family);
    size = new QDoubleSpinBox(this);
    size->setRange(1, 200);
    size->setDecimals(1);
    size->setSingleStep(1);
    size->setSuffix(QStringLiteral(" pt"));
    // As with the millimetre editors, each typed size becomes a single change.
    size->setKeyboardTracking(false);
    form_->addRow(QStringLiteral("Tamanho"), size);
    bold = new QCheckBox(QStringLiteral("Negrito"), this);
    form_->addRow(QString(), bold);
    italic = new QCheckBox(QStringLiteral("Itálico"), this);
    form_->addRow(QString(), italic);
    align = new QComboBox(this);
    align->addItems(
        {QStringLiteral("Esquerda"), QStringLiteral("Centro"), QStringLiteral("Direita")});
    form_->addRow(QStringLiteral("Alinhamento"), align);
    format = new QLineEdit(this);
    format->setPlaceholderText(QStringLiteral("#,0.00;-#,0.00"));
    form_->addRow(QStringLiteral("Formato"), format);
    // Position may go as low as -2000 mm, while width and height stop at 0.
    x = millimetres(this, -2000);
    form_->addRow(QStringLiteral("Esquerda"), x);
    y = millimetres(this, -2000);
    form_->addRow(QStringLiteral("Topo"), y);
    width = millimetres(this, 0);
    form_->addRow(QStringLiteral("Largura"), width);
    height = millimetres(this, 0);
    form_->addRow(QStringLiteral("Altura"), height);
    visible = new QCheckBox(QStringLiteral("Visível"), this);
    form_->addRow(QString(), visible);
    script = new QPushButton(QStringLiteral("Editar script..."), this);
    form_->addRow(QStringLiteral("Script"), script);
    // The band height row is shown only when a band is selected and no element is.
    bandHeight = millimetres(this, 0);
    form_->addRow(QStringLiteral("Altura da banda"), bandHeight);
    // The lists may hold long names; the panel stays narrow and they show them when open.
    for (QComboBox* c : {pipeline, field, family, align}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(6);
    }

    // Text editors apply on editingFinished, so one edit is one change rather than one change per
    // keystroke.
    connect(name, &QLineEdit::editingFinished, this, [this] {
        apply(QStringLiteral("nome"), [this](Element& e) { e.name = name->text().trimmed(); });
    });
    connect(caption, &QLineEdit::editingFinished, this, [this] {
        apply(QStringLiteral("texto"), [this](Element& e) { e.caption = caption->text(); });
    });
    // The field list is refilled before the edit, so itemText(0) is the new pipeline's first
    // field. An element whose field hasField rejects for the new pipeline gets that first field,
    // or empty text if the new pipeline has no fields.
    connect(pipeline, &QComboBox::activated, this, [this] {
        const QString p = pipeline->currentData().toString();
        fillFields(p);
        apply(QStringLiteral("pipeline"), [&](Element& e) {
            e.pipeline = p;
            if (!hasField(p, e.field)) e.field = field->itemText(0);
        });
    });
    connect(field, &QComboBox::activated, this, [this] {
        apply(QStringLiteral("campo"), [this](Element& e) { e.field = field->currentText(); });
    });
    // Empty text is ignored, so clearing the box does not blank the element's family. The same
    // handler serves a choice from the list and text typed into the box.
    auto setFamily = [this] {
        const QString f = family->currentText().trimmed();
        if (f.isEmpty()) return;
        apply(QStringLiteral("fonte"), [&](Element& e) { e.font.family = f; });
    };
    connect(family, &QComboBox::activated, this, setFamily);
    connect(family->lineEdit(), &QLineEdit::editingFinished, this, setFamily);
    // Spin boxes and check boxes also signal when refresh sets them; the refreshing_ check inside
    // apply drops those calls.
    connect(size, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        apply(QStringLiteral("tamanho da fonte"), [v](Element& e) { e.font.pointSize = v; });
    });
    connect(bold, &QCheckBox::toggled, this, [this](bool on) {
        apply(QStringLiteral("negrito"), [on](Element& e) { e.font.bold = on; });
    });
    connect(italic, &QCheckBox::toggled, this, [this](bool on) {
        apply(QStringLiteral("itálico"), [on](Element& e) { e.font.italic = on; });
    });
    // The combo index is the HAlign value both ways: 0 Esquerda, 1 Centro, 2 Direita. refresh sets
    // the index from int(e->align) in the same order.
    connect(align, &QComboBox::activated, this, [this](int i) {
        apply(QStringLiteral("alinhamento"), [i](Element& e) { e.align = HAlign(i); });
    });
    connect(format, &QLineEdit::editingFinished, this, [this] {
        apply(QStringLiteral("formato"),
              [this](Element& e) { e.displayFormat = format->text().trimmed(); });
    });
    connect(x, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { apply(QStringLiteral("posição"), [v](Element& e) { e.x = v; }); });
    connect(y, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { apply(QStringLiteral("posição"), [v](Element& e) { e.y = v; }); });
    connect(width, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        apply(QStringLiteral("tamanho"), [v](Element& e) { e.width = v; });
    });
    connect(height, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        apply(QStringLiteral("tamanho"), [v](Element& e) { e.height = v; });
    });
    connect(visible, &QCheckBox::toggled, this, [this](bool on) {
        apply(QStringLiteral("visível"), [on](Element& e) { e.visible = on; });
    });
    connect(script, &QPushButton::clicked, this, [this] {
        // The script belongs to the first selected element. editScript is public and may be
        // replaced or cleared, so it is tested before use. The text is applied only when
        // editScript reports a change.
        if (canvas_.selection().empty() || !editScript) return;
        const Element* e = doc_.element(canvas_.selection().front());
        if (!e) return;
        QString text = e->script;
        if (editScript(e->name, text))
            apply(QStringLiteral("script"), [&](Element& el) { el.script = text; });
    });
    connect(bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // Band height does not go through apply. It goes straight to the document for the canvas's
        // report, and the refreshing_ test stops refresh's own setValue from writing it back.
        if (refreshing_ || canvas_.selectedBand() < 0) return;
        doc_.setBandHeight(canvas_.report(), canvas_.selectedBand(), v);
    });
    // The default editor returns false on cancel and on unchanged text, so neither case records a
    // change.
    editScript = [this](const QString& variable, QString& text) {
        ScriptDialog d(text, variable, this);
        if (d.exec() != QDialog::Accepted || d.script() == text) return false;
        text = d.script();
        return true;
    };

    // The panel follows both new selections and every document change.
    connect(&canvas_, &DesignCanvas::selectionChanged, this, &PropertyPanel::refresh);
    connect(&doc_, &DesignDocument::changed, this, [this] { refresh(); });
    refresh();
}

void PropertyPanel::showRow(QWidget* editor, bool shown) {
    // Hides or shows the editor together with its label in the form.
    form_->setRowVisible(editor, shown);
}

void PropertyPanel::fillFields(const QString& pipelineName) {
    field->clear();
    // An unknown pipeline name, such as an element with no pipeline, leaves the field list empty.
    if (const PipelineFields* p = findPipeline(pipelineName)) field->addItems(p->fields);
}

void PropertyPanel::apply(const QString& text, const std::function<void(Element&)>& edit) {
    // Does nothing while refresh is filling the editors or when nothing is selected. Only the
    // first selected element is edited, even when several are selected.
    if (refreshing_ || canvas_.selection().empty()) return;
    const ElementRef ref = canvas_.selection().front();
    const Element* now = doc_.element(ref);
    if (!now) return;
    Element after = *now;
    edit(after);
    // The selection is saved before the change and restored after it, so the other selected
    // elements stay selected whatever the change does to the canvas's selection.
    const std::vector<ElementRef> keep = canvas_.selection();
    doc_.change(ref, after, text);
    canvas_.select(keep);
}

void PropertyPanel::refresh() {
    // refreshing_ stays set while the editors are filled, so their signals do not reach apply and
    // record changes. Both return paths clear it.
    refreshing_ = true;
    const Element* e =
        canvas_.selection().empty() ? nullptr : doc_.element(canvas_.selection().front());
    const int band = canvas_.selectedBand();
    QWidget* all[] = {name,  caption, pipeline, field, family, size,   bold,    italic,
                      align, format,  x,        y,     width,  height, visible, script};
    // Every element row is hidden first, and then only the rows for this kind are shown again.
    for (QWidget* w : all)
        showRow(w, false);
    showRow(bandHeight, !e && band >= 0);
    hint->setVisible(false);
    // With no element selected, the title reads Banda or Nada selecionado. The band index is
    // checked against the report's bands before its height is read.
    if (!e) {
        kind->setText(band >= 0 ? QStringLiteral("Banda") : QStringLiteral("Nada selecionado"));
        if (band >= 0 && band < int(canvas_.report()->bands.size()))
            bandHeight->setValue(canvas_.report()->bands[size_t(band)].height);
        refreshing_ = false;
        return;
    }
    const bool text = e->isText();
    // These kinds take their value from a pipeline field.
    const bool data = e->kind == ElementKind::DBText || e->kind == ElementKind::Memo ||
                      e->kind == ElementKind::RichText || e->kind == ElementKind::Calc;
    // For example, with three elements selected and a Memo first, the title reads "Memo (e mais
    // 2)".
    kind->setText(canvas_.selection().size() > 1 ? QStringLiteral("%1 (e mais %2)")
                                                       .arg(kindName(e->kind))
                                                       .arg(canvas_.selection().size() - 1)
                                                 : kindName(e->kind));
    const QString h = nameHint(*e);
    hint->setText(h);
    hint->setVisible(!h.isEmpty());
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(x),
                       static_cast<QWidget*>(y), static_cast<QWidget*>(width),
                       static_cast<QWidget*>(height), static_cast<QWidget*>(visible)})
        showRow(w, true);
    // Only Label shows caption and only Variable shows script. A Memo shows pipeline, field and
    // format; a RichText shows pipeline and field but no format.
    showRow(caption, e->kind == ElementKind::Label);
    showRow(pipeline, data);
    showRow(field, data);
    for (QWidget* w :
         {static_cast<QWidget*>(family), static_cast<QWidget*>(size), static_cast<QWidget*>(bold),
          static_cast<QWidget*>(italic), static_cast<QWidget*>(align)})
        showRow(w, text);
    showRow(format, data && e->kind != ElementKind::RichText);
    showRow(script, e->kind == ElementKind::Variable);

    name->setText(e->name);
    caption->setText(e->caption);
    // findData gives -1 for a pipeline that is not listed, which leaves the combo blank; findText
    // does the same for the field.
    const int pi = pipeline->findData(e->pipeline);
    pipeline->setCurrentIndex(pi);
    fillFields(e->pipeline);
    field->setCurrentIndex(field->findText(e->field));
    family->setCurrentText(e->font.family);
    size->setValue(e->font.pointSize);
    bold->setChecked(e->font.bold);
    italic->setChecked(e->font.italic);
    align->setCurrentIndex(int(e->align));
    format->setText(e->displayFormat);
    x->setValue(e->x);
    y->setValue(e->y);
    width->setValue(e->width);
    height->setValue(e->height);
    visible->setChecked(e->visible);
    refreshing_ = false;
}

}  // namespace printing::designer
