"""The Python examples of the README and of the library's page print what they say they print."""

import contextlib
import io
import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[3]
PAGES = [ROOT / "README.md", ROOT / "docs" / "library.md"]
# A python block, the word "prints" on a line of its own, and the block of its output.
EXAMPLE = re.compile(r"```python\n(.*?)```\n\nprints\n\n```\n(.*?)```\n", re.DOTALL)
EXAMPLES = [(page, *example) for page in PAGES for example in EXAMPLE.findall(page.read_text())]


def test_each_page_has_its_examples():
    assert {page for page, _, _ in EXAMPLES} == set(PAGES)
    assert len(EXAMPLES) >= 3


@pytest.mark.parametrize("page, code, expected", EXAMPLES,
                         ids=[f"{page.name} example {k}" for k, (page, _, _) in enumerate(EXAMPLES)])
def test_each_example_prints_its_output(page, code, expected):
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        exec(compile(code, str(page), "exec"), {})
    assert printed.getvalue() == expected
