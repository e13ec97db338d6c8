#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the running Pendrel through the accessibility bus, as a screen reader does.

Sets the tempo with the dl-MS page's track bar through its accessible value,
then checks every described input and result of every page: it is in the
application's tree under its page, with its name and the text it shows, and the
results announced the change as text and value changes.

usage: a11y_check.py <expected.json> <tempo> [--present-only]
"""
import json
import sys
import time

import pyatspi
from gi.repository import GLib

# The dl-MS page at 97 bpm, worked out by hand: cut, not rounded, to hundredths.
HALF_NOTE_AT_97 = "1237.11"


def pump(seconds, until=None):
    """Lets the bus deliver events for a while, or until `until()` holds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if until and until():
            return True
        time.sleep(0.02)
    return bool(until and until())


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        for application in desktop:
            if application is not None and application.name == name:
                # The window must be up, not just the application object.
                if application.childCount > 0:
                    return application
        time.sleep(0.1)
    return None


class Node:
    def __init__(self, accessible, page):
        self.accessible = accessible
        self.role = accessible.getRoleName()
        self.name = accessible.name
        self.page = page

    def interfaces(self):
        return pyatspi.listInterfaces(self.accessible)

    def text(self):
        if "Text" not in self.interfaces():
            return None
        return self.accessible.queryText().getText(0, -1)

    def value(self):
        if "Value" not in self.interfaces():
            return None
        return self.accessible.queryValue().currentValue

    def labelled_by(self):
        names = []
        for relation in self.accessible.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
        return names

    def checked(self):
        return self.accessible.getState().contains(pyatspi.STATE_CHECKED)

    def descendants(self):
        found = []
        stack = [self.accessible]
        while stack:
            accessible = stack.pop()
            for child in accessible:
                if child is not None:
                    found.append(Node(child, self.page))
                    stack.append(child)
        return found


def walk(application):
    """Every accessible object of the application, each with the page it stands on."""
    nodes = []
    stack = [(application, None, None)]
    while stack:
        accessible, page, parent_role = stack.pop()
        if parent_role == "layered pane":
            page = accessible.name
        node = Node(accessible, page)
        nodes.append(node)
        for child in accessible:
            if child is not None:
                stack.append((child, page, node.role))
    return nodes


def check_control(control, candidates):
    """Returns None when a node on the page is this control as described, else what is wrong."""
    kind, spoken, text = control["kind"], control["spoken"], control["text"]
    named = [n for n in candidates if n.name == spoken]
    if kind == "list":
        # Qt names a drop-down list by its item; what it is for comes from its label.
        lists = [n for n in candidates if n.role == "combo box"]
        if any(n.name == text and spoken in n.labelled_by() for n in lists):
            return None
        return "no list showing %r labelled %r (lists: %s)" % (
            text, spoken, [(n.name, n.labelled_by()) for n in lists])
    if not named:
        return "nothing named %r" % spoken
    if kind == "label":
        if any(n.role == "label" and n.text() == text for n in named):
            return None
        return "reads %r, shows %r" % ([n.text() for n in named], text)
    if kind == "edit":
        if any(n.role == "text" and n.text() == text for n in named):
            return None
        return "edit reads %r, shows %r" % ([n.text() for n in named], text)
    if kind == "spin":
        if any(n.role == "spin button" and n.text() == text for n in named):
            return None
        return "spin button reads %r, shows %r" % ([n.text() for n in named], text)
    if kind == "slider":
        if any(n.role == "slider" and n.value() == float(text) for n in named):
            return None
        return "slider at %r, stands at %r" % ([n.value() for n in named], text)
    if kind == "choice":
        for group in named:
            items = [n for n in group.descendants() if n.role == "radio button"]
            if any(n.name == text and n.checked() for n in items):
                return None
        return "no checked item %r" % text
    roles = {"button": "push button", "chart": "table", "progress": "progress bar"}
    if kind in roles:
        if any(n.role == roles[kind] for n in named):
            return None
        return "not a %s: %r" % (roles[kind], [n.role for n in named])
    return "a control of an unexpected kind %r" % kind


def main():
    expected = json.load(open(sys.argv[1]))
    tempo = int(sys.argv[2])
    present_only = "--present-only" in sys.argv[3:]
    failures = []
    passed = 0

    application = find_application("Pendrel")
    if application is None:
        print("FAIL: no application Pendrel on the accessibility bus")
        return 1

    announced = []
    pyatspi.Registry.registerEventListener(
        lambda event: announced.append((event.type, event.source.name, event.any_data)),
        "object:text-changed:insert", "object:property-change:accessible-value")
    pump(0.5)

    # The tempo, set as a screen reader user sets it: through the track bar's value.
    nodes = walk(application)
    sliders = [n for n in nodes if n.page == "dl-MS" and n.role == "slider"
               and n.name == "Tempo slider, beats per minute"]
    if not sliders:
        print("FAIL: no tempo track bar on the dl-MS page")
        return 1
    sliders[0].accessible.queryValue().currentValue = float(tempo)

    half_note = "Half note delay, milliseconds"
    pump(5, until=lambda: any(name == half_note and kind.startswith("object:text-changed")
                              for kind, name, _ in announced))

    nodes = walk(application)
    for page in expected["pages"]:
        on_page = [n for n in nodes if n.page == page["tab"]] if page["tab"] else []
        for control in page["controls"]:
            where = "%s %s" % (page["sheet"], control["name"])
            if control["kind"] == "missing":
                if present_only:
                    print("not built yet: %s" % where)
                else:
                    failures.append("%s: no such control on the page" % where)
                continue
            problem = check_control(control, on_page)
            if problem:
                failures.append("%s: %s" % (where, problem))
            else:
                passed += 1

    # The figures themselves, and their announcement.
    delay_page = next(p for p in expected["pages"] if p["sheet"] == "TabDelay")
    half = next(c for c in delay_page["controls"] if c["name"] == "D1")
    if tempo == 97 and half["text"] != HALF_NOTE_AT_97:
        failures.append("TabDelay D1: shows %r at 97 bpm, not %s" % (half["text"], HALF_NOTE_AT_97))
    if not any(kind.startswith("object:text-changed") and name == half_note and data == half["text"]
               for kind, name, data in announced):
        failures.append("TabDelay D1: its new text was not announced (%r)" % announced[:5])
    if not any(kind == "object:property-change:accessible-value" and name == half_note
               for kind, name, _ in announced):
        failures.append("TabDelay D1: its new value was not announced")

    for failure in failures:
        print("FAIL: " + failure)
    print("%d controls found as described, %d announcements, %d problems"
          % (passed, len(announced), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
