"""The module's type stubs (varodine-stubs/__init__.pyi) against the module:
the same public names, classes with the same attributes, functions with the
same parameters and defaults, kinds the module gives within the stubs'
literals, and a usage file that mypy --strict accepts and that runs."""

import ast
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

import varodine

HERE = pathlib.Path(__file__).resolve().parent
STUB = HERE.parent / "varodine-stubs" / "__init__.pyi"
TREE = ast.parse(STUB.read_text())
DATA = HERE.parents[2] / "tests" / "data"
# The protocol methods that a class of the module may have, and its stub with it.
PROTOCOL = {"__len__", "__getitem__", "__contains__", "__iter__", "__next__"}


def stub_names(body):
    """The names that a module's or a class's body defines."""
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(target.id for target in node.targets if isinstance(target, ast.Name))
    return names


def public(names):
    return {name for name in names if not name.startswith("_")}


STUB_CLASSES = {node.name: node for node in TREE.body if isinstance(node, ast.ClassDef)}
STUB_FUNCTIONS = {node.name: node for node in TREE.body if isinstance(node, ast.FunctionDef)}


def test_the_stubs_name_what_the_module_has_and_nothing_else():
    assert public(stub_names(TREE.body)) | {"__version__"} == public(dir(varodine)) | {"__version__"}
    assert "__version__" in stub_names(TREE.body)


@pytest.mark.parametrize("name", sorted(STUB_CLASSES))
def test_each_class_has_the_attributes_of_its_stub(name):
    cls = getattr(varodine, name)
    runtime = set(vars(cls))
    stub = stub_names(STUB_CLASSES[name].body)
    assert public(stub) == public(runtime)
    assert stub & PROTOCOL == runtime & PROTOCOL


def signature_in_doc(doc, name):
    """The parameters and their default texts of the signature line `name(...)` in a docstring."""
    line = next(line for line in doc.splitlines() if line.startswith(name + "("))
    inside = line[len(name) + 1 : line.rindex(")")]
    parameters = []
    for part in filter(None, (part.strip() for part in re.split(r",\s*(?![^()]*\))", inside))):
        head, _, default = part.partition("=")
        parameters.append((head.split(":")[0].strip(), default.strip() or None))
    return parameters


def stub_parameters(function):
    arguments = function.args
    positional = arguments.posonlyargs + arguments.args
    defaults = [None] * (len(positional) - len(arguments.defaults)) + [ast.unparse(d) for d in arguments.defaults]
    return [(argument.arg, default) for argument, default in zip(positional, defaults) if argument.arg != "self"]


@pytest.mark.parametrize("name", sorted(STUB_FUNCTIONS))
def test_each_function_has_the_parameters_and_defaults_of_its_stub(name):
    runtime = signature_in_doc(getattr(varodine, name).__doc__, name)
    stub = stub_parameters(STUB_FUNCTIONS[name])
    assert [parameter for parameter, _ in runtime] == [parameter for parameter, _ in stub]
    for (parameter, text), (_, stub_text) in zip(runtime, stub):
        assert (text is None) == (stub_text is None), parameter
        if text is not None:
            assert ast.literal_eval(text) == ast.literal_eval(stub_text), parameter


def test_the_map_methods_take_the_parameters_of_their_stubs():
    methods = {node.name: node for node in STUB_CLASSES["CodeMap"].body
               if isinstance(node, ast.FunctionDef) and not node.decorator_list}
    assert sorted(methods) == ["kind_at", "region_at", "values_from"]
    for name, method in methods.items():
        runtime = signature_in_doc(getattr(varodine.CodeMap, name).__doc__, name)
        assert [parameter for parameter, _ in runtime] == [parameter for parameter, _ in stub_parameters(method)]
        assert [argument.arg for argument in method.args.posonlyargs] == ["self", *[p for p, _ in runtime]]


def literal(alias):
    """The strings of the stub's `alias = Literal[...]`."""
    node = next(node for node in TREE.body if isinstance(node, ast.Assign) and node.targets[0].id == alias)
    return set(ast.literal_eval(node.value.slice))


def test_the_kinds_the_module_gives_are_the_literals_of_the_stubs():
    image = DATA.joinpath("all_families.bin").read_bytes()
    instructions = list(varodine.disassemble(image))
    assert {instruction.flow for instruction in instructions} == literal("_Flow")
    assert {operand.kind for instruction in instructions for operand in instruction.operands} <= literal("_OperandKind")
    switch = bytes.fromhex("0c400002 6216 d040 303b0006 4efb0002 0006 0008 000a 4e75 4e75 4e75 4e75")
    # ... and, 64 bytes of zeros on, a long alone that points back at the
    # labelled long: undecided.
    values = bytes.fromhex("203c0000001c 2040 3210 243c00000012 e58a 363900ff0000 4e75 0000 12345678 0000001c"
                           + "00" * 64 + "0000001c")
    maps = [varodine.map_code(image, linear=True, pointer_scan=True), varodine.map_code(switch, entries=[0]),
            varodine.map_code(bytes.fromhex("6100000a 41fa000a 4e75 4e71 7005 4e75") + b"HELLO WORLD!" + bytes(8),
                              entries=[0], vectors=False),
            varodine.map_code(bytes.fromhex("21fc00000014 1000 2278 1000 4e91 4e75 ffffffff 7001 4e75"), entries=[0],
                              vectors=False),
            varodine.map_code(bytes.fromhex("0c400003 6210") + switch[6:], entries=[0x16, 0], vectors=False),
            varodine.map_code(values, entries=[0], vectors=False, platform="mega_drive")]
    for code_map in maps:
        assert {region.kind for region in code_map.regions} <= literal("_RegionKind")
        assert {code_map.kind_at(offset) for offset in range(code_map.size)} <= literal("_RegionKind")
        assert {region.evidence_kind for region in code_map.regions} <= literal("_EvidenceKind")
        assert {region.table_form for region in code_map.regions} <= literal("_TableForm")
        assert {label.kind for label in code_map.labels.values()} <= literal("_LabelKind")
        assert {xref.kind for xref in code_map.xrefs} <= literal("_XrefKind")
        assert {conflict.kind for conflict in code_map.conflicts} <= literal("_ConflictKind")
        assert {value.type for value in code_map.values} <= literal("_ValueType")
        assert {value.evidence_kind for value in code_map.values} <= literal("_ValueEvidence")
        assert {value.size for value in code_map.values} <= {2, 4}
        assert code_map.platform in literal("_Platform") - {"detect"}
    assert {"code", "string", "jump_table", "data"} <= {region.kind for code_map in maps for region in code_map.regions}
    assert {value.type for code_map in maps for value in code_map.values} == literal("_ValueType")


def test_the_usage_file_runs_against_the_module():
    sys.path.insert(0, str(HERE))
    try:
        import stub_usage

        stub_usage.main()
    finally:
        sys.path.remove(str(HERE))


def mypy(tmp_path, source):
    """mypy --strict on `source` with the stubs as the module's types; its output."""
    pytest.importorskip("mypy", reason="mypy not installed (Debian: python3-mypy)")
    stubs = tmp_path / "stubs"
    stubs.mkdir(exist_ok=True)
    shutil.copy(STUB, stubs / "varodine.pyi")
    (tmp_path / "usage.py").write_text(source)
    command = [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"),
               "usage.py"]
    return subprocess.run(command, cwd=tmp_path, env={"MYPYPATH": str(stubs), "PATH": "/usr/bin:/bin"},
                          capture_output=True, text=True)


def test_mypy_strict_accepts_the_usage_file(tmp_path):
    checked = mypy(tmp_path, (HERE / "stub_usage.py").read_text())
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_mypy_strict_refuses_what_the_stubs_do_not_allow(tmp_path):
    wrong = "\n".join([
        "import varodine",
        "offset: str = varodine.map_code(b'').instructions[0]",
        "varodine.source(b'', linear=3)",
        "varodine.map_code(b'').kind_at(offset=0)",
        "varodine.decode(b'').nonexistent",
        "varodine.map_code(b'', platform='amiga')",
        ""])
    checked = mypy(tmp_path, wrong)
    assert checked.returncode == 1
    assert [int(line.split(":")[1]) for line in checked.stdout.splitlines() if ": error:" in line] == [2, 3, 4, 5, 6]
