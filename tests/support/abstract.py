"""CPython's refusal to instantiate an abstract class, read in either wording:
3.11 says "Can't instantiate abstract class X with abstract methods a, b", 3.12
on "... X without an implementation for abstract methods 'a', 'b'" (and
"method" for one)."""
import re

_REFUSAL = re.compile(r"Can't instantiate abstract class (\S+) (?:with|without an implementation for) "
                      r"abstract methods? (.+)")


def missing_abstract_methods(error, cls_name):
    """The abstract method names the TypeError `error` gives for class `cls_name`, in the host's order;
    None when it is no such refusal, or one for another class."""
    m = _REFUSAL.fullmatch(str(error))
    if m is None or m.group(1) != cls_name:
        return None
    return [n[1:-1] if n[:1] == n[-1:] == "'" else n for n in m.group(2).split(", ")]
