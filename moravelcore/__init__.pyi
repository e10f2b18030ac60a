"""moravelcore: the core library of the Moravel product, built from C++ extension modules."""

__version__: str
