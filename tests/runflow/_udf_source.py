"""Functions with real source files for the custom code and UDF tests."""


def add_total(df):
    df["total"] = df["a"] + df["c"]
    return df


def udf_doubled(x):
    return x * 2


def naïve_label(df):
    df["label"] = "café"
    return df
