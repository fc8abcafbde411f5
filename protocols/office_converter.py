#!/usr/bin/python3
"""Keeps one headless LibreOffice warm and converts documents on request.

The program starts this helper as the leader of a process group of its own;
the office runs in that group too, so ending the group ends both. The office
ends with the helper however the helper ends; the program names the office
itself (soffice.bin), not LibreOffice's launcher, whose office would not,
and gives it its environment.

Arguments: --office PROGRAM --profile FOLDER [--program PID]
With --program, the helper ends its group as soon as that program (its
parent) has ended, however it ended.
Requests, one JSON object a line on stdin:
    {"in": path, "out": path, "in_filter": name, "out_filter": name,
     "boxes": [{"name": text, "checked": bool}, ...]}
"boxes" (optional): the form check boxes of those names (case does not
matter) are set so after loading, before writing.
Answers, one JSON object a line on stdout:
    {"ready": true}                 once the office takes requests
    {"ok": true} / {"ok": false, "error": text}   for each request, in order
    {"fatal": text}                 the office is gone; the helper ends
End of stdin ends the office and the helper.
"""

import argparse
import ctypes
import json
import os
import secrets
import select
import signal
import subprocess
import sys
import threading
import time

try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
except ImportError as e:
    sys.stdout.write(json.dumps({"unavailable": "python3-uno fehlt (%s)" % e}) + "\n")
    sys.stdout.flush()
    sys.exit(3)

_out_lock = threading.Lock()
_stopping = threading.Event()


def say(**answer):
    line = json.dumps(answer, ensure_ascii=True) + "\n"
    with _out_lock:
        sys.stdout.write(line)
        sys.stdout.flush()


def end_group():
    """Ends the office and this helper at once (the program made us leader)."""
    if os.getpgrp() == os.getpid():
        os.killpg(os.getpid(), signal.SIGKILL)
    os._exit(1)


def watch_program(pid):
    """Ends the group once the program that started us has ended, also when it was killed."""
    try:
        program = os.pidfd_open(pid)
    except OSError:
        end_group()
    # Opened before it ended: then it is still our parent.
    if os.getppid() != pid:
        end_group()

    def wait():
        select.select([program], [], [])
        end_group()

    threading.Thread(target=wait, daemon=True).start()


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


# Exit codes with which the office asks its launcher to start it again (a new
# profile's first start ends so).
RESTART_CODES = (79, 81)


def start_office(program, profile, pipe):
    """Starts the office; it is killed as soon as the thread that started it has ended."""
    parent = os.getpid()
    # Loaded here: the child of a process with threads must not import.
    libc = ctypes.CDLL(None, use_errno=True)

    def parent_death_kills():
        if libc.prctl(1, signal.SIGKILL, 0, 0, 0) != 0:  # PR_SET_PDEATHSIG
            os._exit(1)
        # Ended before the signal was asked for: nobody would send it.
        if os.getppid() != parent:
            os._exit(1)

    return subprocess.Popen(
        [program,
         "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.abspath(profile)),
         "--headless", "--invisible", "--nocrashreport", "--nodefault", "--nologo",
         "--nofirststartwizard", "--norestore", "--nolockcheck",
         "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        close_fds=True, preexec_fn=parent_death_kills)


def open_office(program, profile, pipe):
    """Starts the office and connects to it: (its process, its component context).

    An office that asks to be started again is, as its launcher would.
    """
    office = start_office(program, profile, pipe)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    restarts = 0
    while True:
        try:
            return office, resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except NoConnectException:
            code = office.poll()
            if code in RESTART_CODES and restarts < 3:
                restarts += 1
                office = start_office(program, profile, pipe)
            elif code is not None:
                raise RuntimeError("LibreOffice ended at its start (exit code %s)" % code)
            else:
                time.sleep(0.02)


def quiet_profile(ctx):
    """No spell checking of documents nobody reads on screen (a tenth of a load)."""
    provider = ctx.ServiceManager.createInstanceWithContext("com.sun.star.configuration.ConfigurationProvider", ctx)
    access = provider.createInstanceWithArguments(
        "com.sun.star.configuration.ConfigurationUpdateAccess",
        (prop("nodepath", "/org.openoffice.Office.Linguistic/SpellChecking"),))
    access.setPropertyValue("IsSpellAuto", False)
    access.commitChanges()


def connect(program, profile, pipe):
    """The office started and connected: (its process, its desktop)."""
    office, ctx = open_office(program, profile, pipe)
    try:
        quiet_profile(ctx)
    except Exception:
        pass  # only slower
    return office, ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)


def form_check_boxes(container):
    """Every check-box model of the document's forms, also of forms in forms."""
    for i in range(container.getCount()):
        model = container.getByIndex(i)
        if model.supportsService("com.sun.star.form.component.CheckBox"):
            yield model
        elif model.supportsService("com.sun.star.form.component.Form"):
            yield from form_check_boxes(model)


def set_boxes(doc, boxes):
    """Each box shows the state asked for its name, whatever the office made
    of the control data it read (a control in a text frame may come with the
    data of another)."""
    if not boxes:
        return
    asked = {}
    for box in boxes:
        asked[box["name"].casefold()] = 1 if box["checked"] else 0
    for model in form_check_boxes(doc.getDrawPage().getForms()):
        state = asked.get(model.Name.casefold())
        if state is not None:
            model.State = state


def convert(desktop, request):
    source = uno.systemPathToFileUrl(request["in"])
    target = uno.systemPathToFileUrl(request["out"])
    # Templates come from outside: their macros never run, their links are not updated.
    load = (prop("Hidden", True), prop("ReadOnly", True), prop("FilterName", request["in_filter"]),
            prop("MacroExecutionMode", 0), prop("UpdateDocMode", 0))
    doc = desktop.loadComponentFromURL(source, "_blank", 0, load)
    if doc is None:
        raise RuntimeError("LibreOffice kann die Datei nicht laden")
    try:
        set_boxes(doc, request.get("boxes"))
    except Exception:
        close(doc)
        raise
    store = [prop("FilterName", request["out_filter"]), prop("Overwrite", True)]
    if request["out_filter"] == "writer_pdf_Export":
        # Form controls printed as they stand, not left as fields a reader could change.
        store.append(prop("FilterData", uno.Any("[]com.sun.star.beans.PropertyValue",
                                                (prop("ExportFormFields", False),))))
    try:
        doc.storeToURL(target, tuple(store))
    except Exception:
        close(doc)
        raise
    return doc


def close(doc):
    try:
        doc.close(True)
    except Exception:
        try:
            doc.dispose()
        except Exception:
            pass  # an office that went is noticed by its watcher


def warm_up(desktop, folder):
    """One small export, so the first document does not pay for loading the filters."""
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
    try:
        doc.getText().setString("warm")
        target = os.path.join(folder, ".warm-up.pdf")
        doc.storeToURL(uno.systemPathToFileUrl(target), (prop("FilterName", "writer_pdf_Export"),))
        os.remove(target)
    finally:
        doc.close(True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--office", required=True)
    parser.add_argument("--profile", required=True)
    parser.add_argument("--program", type=int)
    args = parser.parse_args()
    if args.program:
        watch_program(args.program)

    signal.signal(signal.SIGTERM, lambda *_: end_group())
    pipe = "modbus-tool-%d-%s" % (os.getpid(), secrets.token_hex(8))
    try:
        office, desktop = connect(args.office, args.profile, pipe)
    except OSError as e:
        say(fatal="LibreOffice startet nicht (%s)" % e.strerror)
        end_group()
    except Exception as e:
        say(fatal=str(e) or type(e).__name__)
        end_group()

    def watch():
        office.wait()
        if not _stopping.is_set():
            say(fatal="LibreOffice wurde beendet (Exit-Code %s)" % office.returncode)
            end_group()

    try:
        threading.Thread(target=watch, daemon=True).start()
        warm_up(desktop, args.profile)
    except Exception as e:
        say(fatal=str(e) or type(e).__name__)
        end_group()
    say(ready=True)

    while True:
        line = sys.stdin.readline()
        if not line:
            break
        line = line.strip()
        if not line:
            continue
        try:
            doc = convert(desktop, json.loads(line))
        except Exception as e:
            message = (getattr(e, "Message", "") or str(e) or type(e).__name__).strip()
            if office.poll() is not None or "DisposedException" in type(e).__name__ or "disposed" in message:
                # The office went under the request: the program starts a new one.
                say(fatal="LibreOffice wurde beendet (%s)" % message[:300])
                end_group()
            say(ok=False, error=message.splitlines()[0][:300] if message else type(e).__name__)
            continue
        say(ok=True)  # the file is written; the document is closed after the answer
        close(doc)

    # The program closed our input: end the office in order, else by force.
    _stopping.set()
    try:
        desktop.terminate()
    except Exception:
        pass
    try:
        office.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    # The launcher may end before the office process it started: nothing of
    # the group outlives us.
    end_group()


if __name__ == "__main__":
    sys.exit(main())
