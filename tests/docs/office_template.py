#!/usr/bin/python3
"""Makes a template as LibreOffice itself makes one, through its UNO API:
named text form fields, named check boxes and an inline picture, saved in
the formats asked for.

Usage: office_template.py HELPER OFFICE PROFILE PICTURE [OPTION...] OUT...
HELPER is the program's office_converter.py (its office start is reused);
each OUT is saved in the format of its extension (.dot, .doc, .odt, ...).
With --bookmark-only the Word 97 files, too, name each check box only by
its bookmark, as a template does that LibreOffice saved from its own.
With --form-controls the check boxes are LibreOffice's own form check boxes
(controls of a form, as its form toolbar inserts them), named
"Kontrollkästchen1" to "Kontrollkästchen3"; --copied-box adds a copy of the
first behind them, under the same name, as a user's copy and paste makes
it; --unknown-box makes the second and third three-state boxes left at
"don't know" (the second with a label long enough that its value needs more
room than its control data has). --places=P1,P2,... instead puts form check
box k, named "Kontrollkästchen<k>" and labelled "Tauch", "Rohr", ..., where
Pk says: "frame" in a text frame of its own, "cell" in a table cell of its
own, "text" in the text itself. An option behind outputs starts another
document: several are made with one office start.
With --resave=IN no template is made: IN is opened and saved as each OUT, as
a user does with "Save as"; --replace-box=NAME before that replaces its first
field-type check box by a form check box named NAME, as a user does who
deletes the box and inserts a form check box in its place.
"""

import importlib.util
import os
import secrets
import sys

FILTERS = {".dot": "MS Word 97 Vorlage", ".doc": "MS Word 97", ".odt": "writer8", ".ott": "writer8_template",
           ".dotx": "MS Word 2007 XML Template", ".docx": "MS Word 2007 XML"}


def insert_form_check_box(doc, uno, text, cursor, name, label, anchor, unknown=False):
    """A form check box as the form toolbar makes one: a control model in
    the document's form, shown by a control shape in the text."""
    from com.sun.star.awt import Size
    forms = doc.getDrawPage().getForms()
    if not forms.hasByName("Standard"):
        forms.insertByName("Standard", doc.createInstance("com.sun.star.form.component.Form"))
    model = doc.createInstance("com.sun.star.form.component.CheckBox")
    model.Label = label
    if unknown:
        model.TriState = True
        model.DefaultState = 2
    shape = doc.createInstance("com.sun.star.drawing.ControlShape")
    shape.Size = Size(3000, 500)
    shape.AnchorType = uno.Enum("com.sun.star.text.TextContentAnchorType", anchor)
    shape.Control = model
    text.insertTextContent(cursor, shape, False)
    # Named once in the form: the form renames a model that arrives under a
    # name it holds already, where a copy pasted by the user keeps it.
    model.Name = name


def resave(helper, uno, desktop, options, outputs):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(options["resave"])), "_blank", 0,
                                       (helper.prop("Hidden", True),))
    name = options.get("replace-box")
    if name:
        text = doc.getText()
        box = None
        for paragraph in text.createEnumeration():
            if box is None and paragraph.supportsService("com.sun.star.text.Paragraph"):
                for portion in paragraph.createEnumeration():
                    mark = portion.Bookmark if portion.TextPortionType == "TextFieldStartEnd" else None
                    if mark is not None and mark.getFieldType().endswith("FORMCHECKBOX"):
                        box = mark
                        break
        if box is None:
            raise RuntimeError("no field-type check box in " + options["resave"])
        cursor = text.createTextCursorByRange(box.getAnchor().getStart())
        text.removeTextContent(box)
        insert_form_check_box(doc, uno, text, cursor, name, "", "AS_CHARACTER")
    for out in outputs:
        doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(out)),
                       (helper.prop("FilterName", FILTERS[os.path.splitext(out)[1].lower()]),))
    doc.close(True)


def make(helper, uno, ctx, desktop, picture, options, outputs):
    """One document, saved as each of the outputs."""
    from com.sun.star.awt import Size
    bookmark_only = "bookmark-only" in options
    form_controls = "form-controls" in options
    smgr = ctx.ServiceManager
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (helper.prop("Hidden", True),))
    text = doc.getText()
    cursor = text.createTextCursor()

    def text_field(label, name):
        text.insertString(cursor, label, False)
        text.insertString(cursor, "     ", False)
        cursor.goLeft(5, True)
        mark = doc.createInstance("com.sun.star.text.Fieldmark")
        mark.setName(name)
        text.insertTextContent(cursor, mark, True)
        mark.setFieldType("vnd.oasis.opendocument.field.FORMTEXT")
        cursor.gotoEnd(False)
        text.insertControlCharacter(cursor, 0, False)  # paragraph break

    boxes = []

    # The office names a check box itself; its name is the bookmark
    # around it, as in a template it imported from Word.
    def check_box(name, label):
        mark = doc.createInstance("com.sun.star.text.FormFieldmark")
        text.insertTextContent(cursor, mark, False)
        mark.setFieldType("vnd.oasis.opendocument.field.FORMCHECKBOX")
        cursor.gotoEnd(False)
        text.insertString(cursor, " " + label, False)
        span = text.createTextCursorByRange(mark.getAnchor().getStart())
        span.gotoRange(cursor.getEnd(), True)
        bookmark = doc.createInstance("com.sun.star.text.Bookmark")
        bookmark.setName(name)
        text.insertTextContent(span, bookmark, True)
        boxes.append((name, mark))
        cursor.gotoEnd(False)
        text.insertControlCharacter(cursor, 0, False)

    # A form check box as the form toolbar makes one: a control model in
    # the document's form, shown by a control shape in the text.
    def form_check_box(name, label, anchor, unknown=False):
        text.insertString(cursor, label + ": ", False)
        insert_form_check_box(doc, uno, text, cursor, name, label, anchor, unknown)
        cursor.gotoEnd(False)
        text.insertControlCharacter(cursor, 0, False)

    frames = []

    # A form check box in its own text frame, table cell or the text,
    # each behind its label, as a user puts one there.
    def placed_check_box(place, name, label):
        if place == "frame":
            # Each at a place of its own on the page, not over another.
            frame = doc.createInstance("com.sun.star.text.TextFrame")
            frame.Size = Size(7000, 1200)
            frame.AnchorType = uno.Enum("com.sun.star.text.TextContentAnchorType", "AT_PARAGRAPH")
            frame.HoriOrient = 0  # NONE: at HoriOrientPosition
            frame.HoriOrientPosition = 9000
            frame.VertOrient = 0
            frame.VertOrientRelation = 7  # PAGE_FRAME
            frame.VertOrientPosition = 6000 + 2000 * len(frames)
            frames.append(frame)
            text.insertTextContent(cursor, frame, False)
            inner = frame.getText()
        elif place == "cell":
            table = doc.createInstance("com.sun.star.text.TextTable")
            table.initialize(1, 2)
            text.insertTextContent(cursor, table, False)
            table.getCellByName("A1").setString("Montage")
            inner = table.getCellByName("B1")
        elif place == "text":
            inner = text
        else:
            raise RuntimeError("no such place: " + place)
        at = inner.createTextCursorByRange(inner.getEnd()) if inner is not text else cursor
        inner.insertString(at, label + ": ", False)
        insert_form_check_box(doc, uno, inner, at, name, label, "AS_CHARACTER")
        cursor.gotoEnd(False)
        text.insertControlCharacter(cursor, 0, False)

    text_field("Seriennummer: ", "SerienNr")
    text_field("Kunde: ", "Kunde")
    if "places" in options:
        labels = ["Tauch", "Rohr", "Terminierung"]
        for k, place in enumerate(options["places"].split(",")):
            placed_check_box(place, "Kontrollk\u00e4stchen%d" % (k + 1), labels[k])
    elif form_controls:
        unknown = "unknown-box" in options
        form_check_box("Kontrollk\u00e4stchen1", "Tauch", "AS_CHARACTER")
        form_check_box("Kontrollk\u00e4stchen2", "Durchfluss durch die Messzelle" if unknown else "Durchfluss",
                       "AT_PARAGRAPH", unknown)
        form_check_box("Kontrollk\u00e4stchen3", "Terminierung", "AT_CHARACTER", unknown)
        if "copied-box" in options:
            form_check_box("Kontrollk\u00e4stchen1", "Tauch (Kopie)", "AS_CHARACTER")
    else:
        check_box("Kontrollk\u00e4stchen3", "Tauch")
        check_box("Rohr", "Rohr")

    provider = smgr.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
    graphic = doc.createInstance("com.sun.star.text.TextGraphicObject")
    graphic.Graphic = provider.queryGraphic((helper.prop("URL", uno.systemPathToFileUrl(os.path.abspath(picture))),))
    graphic.AnchorType = uno.Enum("com.sun.star.text.TextContentAnchorType", "AS_CHARACTER")
    graphic.Size = Size(2540, 2540)
    text.insertTextContent(cursor, graphic, False)

    # Word 97 files last: the office writes a check box's bookmark there
    # under its own generated name, and the field data's name only from
    # the field's "name" parameter.
    word97 = [o for o in outputs if os.path.splitext(o)[1].lower() in (".dot", ".doc")]
    for out in [o for o in outputs if o not in word97] + word97:
        ext = os.path.splitext(out)[1].lower()
        if out in word97 and not bookmark_only:
            for name, mark in boxes:
                if not mark.getParameters().hasByName("name"):
                    mark.getParameters().insertByName("name", name)
        doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(out)), (helper.prop("FilterName", FILTERS[ext]),))
    doc.close(True)


def main():
    helper_path, office_program, profile, picture = sys.argv[1:5]
    options = dict(o[2:].partition("=")[::2] for o in sys.argv[5:] if o.startswith("--"))
    outputs = [o for o in sys.argv[5:] if not o.startswith("--")]
    # An option behind outputs starts another document, with the options
    # before it and itself.
    groups, group_options, group_outputs = [], {}, []
    for arg in sys.argv[5:]:
        if arg.startswith("--"):
            if group_outputs:
                groups.append((dict(group_options), group_outputs))
                group_outputs = []
            key, _, value = arg[2:].partition("=")
            group_options[key] = value
        else:
            group_outputs.append(arg)
    groups.append((group_options, group_outputs))
    spec = importlib.util.spec_from_file_location("office_converter", helper_path)
    helper = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(helper)
    import uno

    pipe = "modbus-tool-test-%d-%s" % (os.getpid(), secrets.token_hex(6))
    office = None
    try:
        office, ctx = helper.open_office(office_program, profile, pipe)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        if "resave" in options:
            resave(helper, uno, desktop, options, outputs)
        else:
            for group_options, group_outputs in groups:
                make(helper, uno, ctx, desktop, picture, group_options, group_outputs)
        desktop.terminate()
    finally:
        # The office itself, not its launcher: nothing of it outlives this script.
        if office is not None:
            try:
                office.wait(timeout=0 if sys.exc_info()[0] else 10)
            except Exception:
                pass
            if office.poll() is None:
                office.kill()
                office.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
