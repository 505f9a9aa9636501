#!/usr/bin/python3
"""The JSON Schemas in schemas/ against the repository's issue and a new issue.

    check_schemas.py SCHEMA_DIR ISSUE_DIR KEBPACK WORK_DIR

Every schema must be a valid draft 2020-12 schema; the issue's JSON files and those of
`kebpack new WORK_DIR/new` must pass them; and a table of broken copies must each be
refused at the field that is broken. Uses Debian's python3-jsonschema.
"""
import copy
import json
import os
import shutil
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    print("check_schemas: python3-jsonschema is not installed (make deps-test installs it)")
    sys.exit(1)

SOURCES = {
    "releases.json": "releases.schema.json",
    "groups.json": "groups.schema.json",
    "adverts.json": "adverts.schema.json",
    "palettes/StartupColourTable.json": "startup-colour-table.schema.json",
    "issue.json": "issue.schema.json",
}

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def validators(schema_dir):
    out = {}
    for source, name in SOURCES.items():
        with open(os.path.join(schema_dir, name), encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        out[source] = jsonschema.Draft202012Validator(
            schema, format_checker=jsonschema.Draft202012Validator.FORMAT_CHECKER)
    return out


def errors_of(validator, value):
    return sorted(validator.iter_errors(value), key=lambda e: list(e.absolute_path))


def check_folder(checks, folder, required):
    """Every source of the folder passes its schema; `required` names those that must be there."""
    values = {}
    for source, validator in checks.items():
        path = os.path.join(folder, source)
        if not os.path.exists(path):
            if source in required:
                fail(f"{path}: missing")
            else:
                print(f"note: {path} is not there; its schema is checked on the new issue only")
            continue
        with open(path, encoding="utf-8") as f:
            value = json.load(f)
        for e in errors_of(validator, value):
            fail(f"{path}: {'/'.join(map(str, e.absolute_path))}: {e.message}")
        values[source] = value
    return values


def main():
    schema_dir, issue_dir, kebpack, work = sys.argv[1:5]
    checks = validators(schema_dir)
    check_folder(checks, issue_dir, set(SOURCES))

    new = os.path.join(work, "new")
    shutil.rmtree(new, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    subprocess.run([kebpack, "new", new], check=True, stdout=subprocess.DEVNULL)
    fresh = check_folder(checks, new, set(SOURCES))

    # Broken copies: each must be refused, and at the place that is broken.
    def set_at(value, path, item):
        for key in path[:-1]:
            value = value[key]
        value[path[-1]] = item

    cases = [
        ("releases.json", ["releases", 0, "bogus"], 1, ["releases", 0]),
        ("releases.json", ["releases", 1, "gameName"], "", ["releases", 1, "gameName"]),
        ("releases.json", ["releases", 1, "groupText"], "ELEVEN CHAR", ["releases", 1, "groupText"]),
        ("releases.json", ["releases", 2, "playability"], 11, ["releases", 2, "playability"]),
        ("releases.json", ["releases", 2, "docsInfo"], "curly {brace}", ["releases", 2, "docsInfo"]),
        ("groups.json", ["groups", 0, "tag"], "T" * 16, ["groups", 0, "tag"]),
        ("groups.json", ["groups", 1, "caption"], "\u221a3 caption", ["groups", 1, "caption"]),
        ("groups.json", ["groups", 1, "priorScore"], 0.3, ["groups", 1, "priorScore"]),
        ("adverts.json", ["adverts", 3, "shows"], "x" * 1001, ["adverts", 3, "shows"]),
        ("palettes/StartupColourTable.json", ["colours", 5, 1], 64, ["colours", 5, 1]),
        ("issue.json", ["published"], "1994-13-01", ["published"]),
        ("issue.json", ["gameTypes", 0, "name"], "Eighteen character", ["gameTypes", 0, "name"]),
        ("issue.json", ["articles"], ["One", "Two", "Three", "Four"], ["articles"]),
        ("issue.json", ["exactSizes"], {"records": 23}, ["exactSizes"]),
        ("issue.json", ["editor"], "unknown field", []),
    ]
    for source, path, item, where in cases:
        value = copy.deepcopy(fresh[source])
        set_at(value, path, item)
        found = [list(e.absolute_path) for e in errors_of(checks[source], value)]
        label = f"{source} with {'/'.join(map(str, path))} = {json.dumps(item)[:40]}"
        if not found:
            fail(f"{label}: accepted")
        elif where not in found:
            fail(f"{label}: refused at {found}, not at {where}")
    # One game type too many.
    value = copy.deepcopy(fresh["issue.json"])
    value["gameTypes"] = [{"name": f"Type {n}", "menu": f"Type {n}"} for n in range(14)]
    if not errors_of(checks["issue.json"], value):
        fail("issue.json with 14 game types: accepted")

    print(f"check_schemas: {len(cases) + 1} broken copies, {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
