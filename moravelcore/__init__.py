"""moravelcore: the core library of the Moravel product, built from C++ extension modules."""
from moravelcore._mvl import __version__ as __version__
