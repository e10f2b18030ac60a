def udf_loyalty_tier(spend: float, signup_date: datetime) -> str:
    """Loyalty tier from yearly spend and years as a customer
    :param spend: total spend
    :param signup_date: first purchase
    :return: Gold, Silver or Bronze
    """
    years = max(1, datetime.now().year - signup_date.year)
    per_year = spend / years
    if per_year >= 1000:
        return "Gold"
    if per_year >= 400:
        return "Silver"
    return "Bronze"
