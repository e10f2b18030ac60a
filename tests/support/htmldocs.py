"""The HTML reference (`make docs`): every public module of the built package,
read by pdoc from its docstrings and its stubs, and the reference pages of
docs/ (steps.md, functions.md, filters.md) in the same frame.

    PYTHONPATH=. .venv/bin/python -m tests.support.htmldocs [folder]

writes it to the folder (build/docs unless given) and prints each problem a
page has: a stub that does not load, a function without a signature, a text
read as an HTML tag it is not, a link to a place the pages do not have.
tests/docs/test_html.py builds it and fails on any.
"""
import html.parser
import inspect
import os
import re
import shutil
import sys
import warnings
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DEFAULT_OUT = ROOT / "build" / "docs"
TEMPLATES = Path(__file__).resolve().parent / "htmldocs_templates"
# The reference pages: (file in docs/, title); a page whose file is not there is left out.
PAGES = [("steps.md", "Step kinds and parameters"), ("functions.md", "Formula functions"),
         ("filters.md", "Filters")]
INTRO = """The core library of the Moravel product: C++ extension modules with a Python
package marker. This reference is made from the modules' docstrings and their type stubs
(the `.pyi` files beside them); the modules are listed under Submodules.

The reference pages, made from the code (`tests/support/reference.py`):

{pages}

The README says how to install, build and use the package."""

# The tags pdoc's pages are made of; anything else in a page is a text read as a tag.
PAGE_TAGS = {
    "html", "head", "meta", "title", "link", "style", "script", "body", "nav", "label", "input", "div", "main",
    "section", "header", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "p", "a", "ul", "ol", "li", "span",
    "code", "pre", "em", "strong", "br", "hr", "img", "svg", "path", "table", "thead", "tbody", "tr", "th",
    "td", "wbr", "blockquote", "dl", "dt", "dd", "sup", "details", "summary", "button", "form", "template", "noscript",
}

# Code in Markdown (fenced blocks, code spans, interpreter lines), where an angle bracket is already shown as it is.
_CODE = re.compile(r"(```.*?```|~~~.*?~~~|`[^`\n]+`|^[ \t]*>>>.*?$)", re.S | re.M)
# An angle bracket that would open a tag; a Markdown autolink (<https://...>) stays a link.
_TAG_OPEN = re.compile(r"<(?![a-z][a-z0-9+.-]*:[^\s>]*>)(?=[A-Za-z/!?])")


# A docstring's definition: a term alone on its line after a blank one, then its text indented under it.
_DEFINITION = re.compile(r"(?:^|(?<=\n\n))(?P<term>[^\s>`#*|-][^\n]{0,79})\n(?P<body>(?:[ ]{4,}(?!>>>)\S[^\n]*(?:\n|$))+)")
# A line of a definition that starts an item of its own: a label and a colon ("Needs: ...", "Number (Integer): ...").
_FIELD = re.compile(r"[^\s:][^:]{0,60}: ")
_FENCED = re.compile(r"(```.*?```|~~~.*?~~~)", re.S)


def definition_lists(markdown):
    """Markdown with each docstring definition (`LOAD` over its indented text) as the term in bold over its text,
    each labelled line of the text ("Needs: ...") on a line of its own; Markdown would run them into one
    paragraph."""
    def definition(match):
        lines = [line.strip() for line in match.group("body").splitlines()]
        out, text = [f"**{match.group('term').strip()}**"], lines[0]
        for line in lines[1:]:
            if _FIELD.match(line):
                out.append(text)
                text = line
            else:
                text += " " + line
        return "  \n".join(out + [text]) + "\n"

    parts = _FENCED.split(markdown)
    for i in range(0, len(parts), 2):
        parts[i] = _DEFINITION.sub(definition, parts[i])
    return "".join(parts)


def example_blocks(markdown):
    """Markdown with each docstring example ("Example:" over indented lines) as a Python code block; without a
    blank line before it, Markdown would run the code into the paragraph above."""
    lines, out, i = markdown.split("\n"), [], 0
    fenced = False
    while i < len(lines):
        line = lines[i]
        if line.lstrip().startswith(("```", "~~~")):
            fenced = not fenced
        head = re.fullmatch(r"([ \t]*)(Examples?:)[ \t]*", line)
        if fenced or not head:
            out.append(line)
            i += 1
            continue
        indent = len(head.group(1).expandtabs())
        body, j = [], i + 1
        while j < len(lines) and (not lines[j].strip() or len(lines[j].expandtabs()) - len(lines[j].lstrip()) > indent):
            body.append(lines[j])
            j += 1
        while body and not body[-1].strip():
            body.pop()
            j -= 1
        if not body:
            out.append(line)
            i += 1
            continue
        code = inspect.cleandoc("\n".join(body))
        out += ["", head.group(1) + head.group(2), "", "```python", *code.split("\n"), "```", ""]
        i = j
    return "\n".join(out)


def escape_placeholders(markdown):
    """Markdown with every `<` that would open a tag (`<s>`, `<COLUMN_PREFIX>`) shown as the character."""
    parts = _CODE.split(markdown)
    for i in range(0, len(parts), 2):
        parts[i] = _TAG_OPEN.sub("&lt;", parts[i])
    return "".join(parts)


class _Tags(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.ids, self.hrefs = set(), set(), []

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        attrs = dict(attrs)
        if attrs.get("id"):
            self.ids.add(attrs["id"])
        if tag == "a" and attrs.get("href"):
            self.hrefs.append(attrs["href"])


def page_problems(out, path):
    """A page's tags that pdoc does not make, and its links to a page or place the reference does not have."""
    parser = _Tags()
    parser.feed(path.read_text(encoding="utf-8"))
    name = path.relative_to(out)
    problems = [f"{name}: <{tag}> (a text read as a tag)" for tag in sorted(parser.tags - PAGE_TAGS)]
    for href in parser.hrefs:
        if re.match(r"[a-z][a-z0-9+.-]*:", href):
            continue
        target, _, anchor = href.partition("#")
        page = (path.parent / target).resolve() if target else path
        if not page.is_file():
            problems.append(f"{name}: a link to {href}, which is no page")
        elif anchor and target:
            continue  # anchors of other pages are checked on those pages' own links
        elif anchor and anchor not in parser.ids:
            problems.append(f"{name}: a link to #{anchor}, which the page does not have")
    return problems


def function_problems(module):
    """The functions and methods of a module whose signature pdoc could not find."""
    import pdoc.doc

    problems = []

    def walk(namespace):
        for member in namespace.own_members:
            # pdoc shows no private member (a constructor: in its class's header)
            if member.name.startswith("_") and member.name != "__init__":
                continue
            if isinstance(member, pdoc.doc.Class):
                walk(member)
            elif isinstance(member, pdoc.doc.Function) and list(member.signature.parameters) == ["unknown"]:
                problems.append(f"{member.fullname}: no signature")

    walk(module)
    return problems


def constructor_links(page):
    """A page whose links to a constructor pdoc shows in its class's header (no section of its own) go to the class."""
    ids = set(re.findall(r'id="([^"]+)"', page))

    def to_class(match):
        cls = match.group(1)
        return match.group(0) if f"{cls}.__init__" in ids or cls not in ids else f'href="#{cls}"'

    return re.sub(r'href="#([\w.]+)\.__init__"', to_class, page)


def build(out=DEFAULT_OUT):
    """Writes the reference to `out`; returns the problems found, as texts (none: every page is whole)."""
    import pdoc
    import pdoc.doc
    import pdoc.extract
    import pdoc.render
    import pdoc.render_helpers

    out = Path(out)
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    problems = []
    pdoc.render.configure(template_directory=TEMPLATES, show_source=False, footer_text="moravelcore")
    to_markdown = pdoc.render.env.filters["to_markdown"]
    escaping = getattr(to_markdown, "escapes_placeholders", False)
    if not escaping:
        def escaped(context, docstring):
            return escape_placeholders(definition_lists(example_blocks(to_markdown(context, docstring))))
        escaped.escapes_placeholders = True
        pdoc.render.env.filters["to_markdown"] = pdoc.render_helpers.pass_context(escaped)

    pages = [(name, title) for name, title in PAGES if (ROOT / "docs" / name).is_file()]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        names = [n for n in pdoc.extract.walk_specs(["moravelcore"]) if "._" not in n]
        modules = {name: pdoc.doc.Module.from_name(name) for name in names}
        links = "\n".join(f"- [{title}](reference/{name[:-3]}.html)" for name, title in pages)
        root = modules["moravelcore"]
        root.members  # noqa: B018 (reading the members patches in the stub's texts, its docstring too)
        root.docstring = INTRO.format(pages=links)
        for module in modules.values():
            module.members  # noqa: B018 (patches in the stub's types and texts)
            if module is not root:
                # the stub's own docstring tells how the stub was made: the page shows the module's
                module.docstring = inspect.cleandoc(module.obj.__doc__ or "")
            problems += function_problems(module)
            target = out / f"{module.fullname.replace('.', '/')}.html"
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(constructor_links(pdoc.render.html_module(module, modules)), encoding="utf-8")
        (out / "index.html").write_text(pdoc.render.html_index(modules), encoding="utf-8")
        (out / "search.js").write_text(pdoc.render.search_index(modules), encoding="utf-8")
        (out / "reference").mkdir()
        for name, title in pages:
            text = escape_placeholders((ROOT / "docs" / name).read_text(encoding="utf-8"))
            body = pdoc.render_helpers.markdown2.markdown(
                text, extras={**pdoc.render_helpers.markdown_extensions, "header-ids": {}},
                link_patterns=pdoc.render_helpers.markdown_link_patterns)
            body = re.sub(r'href="(\w+)\.md(#[^"]*)?"', r'href="\1.html\2"', body)
            page = pdoc.render.env.get_template("page.html.jinja2").render(
                title=title, body=body, pages=pages, all_modules=modules, current=name)
            (out / "reference" / f"{name[:-3]}.html").write_text(page, encoding="utf-8")
    for w in caught:
        text = str(w.message)
        if "Error parsing type stubs" in text or "Error importing" in text or "Error loading" in text:
            problems.append(text.splitlines()[0] + " " + text.strip().splitlines()[-1])
    for path in sorted(out.rglob("*.html")):
        problems += page_problems(out, path)
    return problems


def main(argv):
    out = Path(argv[1]) if len(argv) > 1 else DEFAULT_OUT
    problems = build(out)
    for problem in problems:
        print(problem)
    print(f"wrote {os.path.relpath(out / 'index.html')}" + (f"; {len(problems)} problems" if problems else ""))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
