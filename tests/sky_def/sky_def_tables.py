"""Shared expectations: the built-in region and instance-type tables, row by row."""
from moravelcore.sky_def import CloudInstanceFamily as F

REGIONS = [
    ("local", "container", "Local", "Container"),
    ("AWS", "us-east-1", "US East (N. Virginia)", "N. Virginia"),
    ("AWS", "us-east-2", "US East (Ohio)", "Ohio"),
    ("AWS", "us-west-1", "US West (N. California)", "N. California"),
    ("AWS", "us-west-2", "US West (Oregon)", "Oregon"),
    ("AWS", "af-south-1", "Africa (Cape Town)", "Africa"),
    ("AWS", "ap-east-1", "Asia Pacific (Hong Kong)", "Hong Kong"),
    ("AWS", "ap-south-1", "Asia Pacific (Mumbai)", "Mumbai"),
    ("AWS", "ap-northeast-3", "Asia Pacific (Osaka)", "Osaka"),
    ("AWS", "ap-northeast-2", "Asia Pacific (Seoul)", "Seoul"),
    ("AWS", "ap-southeast-1", "Asia Pacific (Singapore)", "Singapore"),
    ("AWS", "ap-southeast-2", "Asia Pacific (Sydney)", "Sydney"),
    ("AWS", "ap-northeast-1", "Asia Pacific (Tokyo)", "Tokyo"),
    ("AWS", "ca-central-1", "Canada (Central)", "Canada"),
    ("AWS", "eu-central-1", "Europe (Frankfurt)", "Frankfurt"),
    ("AWS", "eu-central-2", "Europe (Zurich)", "Zurich"),
    ("AWS", "eu-west-1", "Europe (Ireland)", "Ireland"),
    ("AWS", "eu-west-2", "Europe (London)", "London"),
    ("AWS", "eu-south-1", "Europe (Milan)", "Milan"),
    ("AWS", "eu-south-2", "Europe (Spain)", "Spain"),
    ("AWS", "eu-west-3", "Europe (Paris)", "Paris"),
    ("AWS", "eu-north-1", "Europe (Stockholm)", "Stockholm"),
    ("AWS", "me-south-1", "Middle East (Bahrain)", "Bahrain"),
    ("AWS", "me-central-1", "Middle East (UAE)", "UAE"),
    ("AWS", "sa-east-1", "South America (São Paulo)", "São Paulo"),
    ("AWS", "us-gov-east-1", "US GovCloud (East)", "US GovCloud East"),
    ("AWS", "us-gov-west-1", "US GovCloud (West)", "US GovCloud West"),]

PG = [F.POPULAR, F.GENERAL_PURPOSE]
PA = [F.POPULAR, F.ACCELERATED_COMPUTING]
G = [F.GENERAL_PURPOSE]
M = [F.MEMORY_OPTIMIZED]
A = [F.ACCELERATED_COMPUTING]
E = []
R1 = ["us-east-1", "us-east-2", "us-west-1", "us-west-2", "ap-south-1", "ap-northeast-2", "ap-southeast-1", "ap-southeast-2", "ap-northeast-1", "ca-central-1", "eu-central-1", "eu-west-1", "eu-west-2", "eu-west-3", "sa-east-1", "eu-north-1", "eu-south-1", "ap-east-1"]
R2 = ["us-east-1", "us-east-2", "us-west-2", "ap-southeast-1", "ap-northeast-1", "eu-central-1", "eu-west-1"]
R3 = ["us-east-1", "us-east-2", "us-west-2", "af-south-1", "ap-northeast-2", "ap-southeast-1", "ap-southeast-2", "ap-northeast-1", "eu-central-1", "eu-west-1", "eu-south-1", "eu-west-3", "eu-north-1"]
R4 = ["us-east-1", "us-east-2", "us-west-1", "us-west-2", "ap-south-1", "ap-northeast-2", "ap-southeast-1", "ap-southeast-2", "ap-northeast-1", "ca-central-1", "eu-west-1", "eu-west-2", "eu-west-3", "sa-east-1"]
R5 = ["us-east-1", "ap-south-1", "ap-southeast-1", "ap-northeast-1", "eu-central-1", "eu-west-1", "us-west-2", "ca-central-1"]
R6 = ["us-east-1", "us-east-2", "us-west-2", "ap-southeast-1", "ap-northeast-1", "eu-central-1", "eu-west-1", "ca-central-1"]
R7 = ["us-east-1", "us-east-2", "us-west-1", "us-west-2", "ap-south-1", "ap-northeast-2", "ap-southeast-1", "ap-southeast-2", "ap-northeast-1", "ca-central-1", "eu-central-1", "eu-west-1", "eu-west-2", "eu-west-3", "sa-east-1"]
R8 = ["us-east-1", "us-west-2", "eu-west-1", "ca-central-1", "eu-central-1", "us-west-1", "us-west-2", "ap-northeast-1", "ap-south-1"]
R9 = ["us-east-1", "us-east-2", "us-west-2", "ap-northeast-2", "ap-southeast-1", "ap-southeast-2", "ap-northeast-1", "ca-central-1", "eu-central-1", "eu-west-1", "eu-west-2"]
R10 = ["us-east-1", "us-west-2", "ap-northeast-1"]
R11 = ["us-east-1", "us-east-2", "us-west-2", "ap-northeast-2", "ap-northeast-1", "eu-central-1", "eu-west-1"]
# cloud, instance_type, power, cpu_cores, memory_gb, gpu_cores, local_ssd, network, families, regions, discount
# Numbers keep the raw table's own types: 1 is an int, 0.1 a float.
TYPES = [
    ("AWS", "t3.micro", 0.1, 2, 1, 0, None, "~5", PG, E, 0.0),
    ("AWS", "m5.large", 1, 2, 8, 0, None, "~10", PG, E, 0.0),
    ("AWS", "m5.xlarge", 2, 4, 16, 0, None, "~10", G, E, 25),
    ("AWS", "m5.2xlarge", 4, 8, 32, 0, None, "~10", G, E, 37.5),
    ("AWS", "m5.4xlarge", 8, 16, 64, 0, None, "~10", G, E, 51.13),
    ("AWS", "m5.8xlarge", 16, 32, 128, 0, None, "10", G, E, 68.75),
    ("AWS", "m5.12xlarge", 24, 48, 192, 0, None, "10", G, E, 73.96),
    ("AWS", "m5.16xlarge", 32, 64, 256, 0, None, "10", G, E, 76.56),
    ("AWS", "m5.24xlarge", 48, 96, 384, 0, None, "20", G, E, 79.17),
    ("AWS", "m5.metal", 48, 96, 384, 0, None, "25", G, E, 79.17),
    ("AWS", "m6i.large", 1, 2, 8, 0, None, "~13", PG, R1, 0.0),
    ("AWS", "m6i.xlarge", 2, 4, 16, 0, None, "~13", G, R1, 25),
    ("AWS", "m6i.2xlarge", 4, 8, 32, 0, None, "~13", G, R1, 37.5),
    ("AWS", "m6i.4xlarge", 8, 16, 64, 0, None, "~13", G, R1, 53.13),
    ("AWS", "m6i.8xlarge", 16, 32, 128, 0, None, "12.5", G, R1, 68.75),
    ("AWS", "m6i.12xlarge", 24, 48, 192, 0, None, "19", G, R1, 73.96),
    ("AWS", "m6i.16xlarge", 32, 64, 256, 0, None, "25", G, R1, 76.56),
    ("AWS", "m6i.24xlarge", 48, 96, 384, 0, None, "37.5", G, R1, 79.17),
    ("AWS", "m6i.32xlarge", 64, 128, 512, 0, None, "50", G, R1, 82.42),
    ("AWS", "m6i.metal", 64, 128, 512, 0, None, "50", G, R1, 82.42),
    ("AWS", "m5d.large", 1.1, 2, 8, 0, "75", "~10", G, E, 15.04),
    ("AWS", "m5d.xlarge", 2.3, 4, 16, 0, "150", "~10", G, E, 36.28),
    ("AWS", "m5d.2xlarge", 4.7, 8, 32, 0, "300", "~10", G, E, 46.9),
    ("AWS", "m5d.4xlarge", 9.4, 16, 64, 0, "2x300", "~10", G, E, 60.18),
    ("AWS", "m5d.8xlarge", 18.8, 32, 128, 0, "2x600", "10", G, E, 73.45),
    ("AWS", "m5d.12xlarge", 28.2, 48, 192, 0, "2x900", "10", G, E, 77.88),
    ("AWS", "m5d.16xlarge", 37.6, 64, 256, 0, "4x600", "20", G, E, 80.09),
    ("AWS", "m5d.24xlarge", 56.5, 96, 384, 0, "4x900", "25", G, E, 82.3),
    ("AWS", "m5d.metal", 56.5, 96, 384, 0, "4x900", "25", G, E, 82.3),
    ("AWS", "m5dn.large", 1.4, 2, 8, 0, "75", "~25", PG, R2, 29.41),
    ("AWS", "m5dn.xlarge", 2.8, 4, 16, 0, "150", "~25", PG, R2, 47.06),
    ("AWS", "m5dn.2xlarge", 5.6, 8, 32, 0, "300", "~25", PG, R2, 55.88),
    ("AWS", "m5dn.4xlarge", 11.3, 16, 64, 0, "2x300", "~25", PG, R2, 66.91),
    ("AWS", "m5dn.8xlarge", 22.6, 32, 128, 0, "2x600", "25", PG, R2, 77.94),
    ("AWS", "m5dn.12xlarge", 34, 48, 192, 0, "2x900", "50", G, R2, 81.62),
    ("AWS", "m5dn.16xlarge", 45.3, 64, 256, 0, "4x600", "75", G, R2, 83.46),
    ("AWS", "m5dn.24xlarge", 68, 96, 384, 0, "4x900", "100", G, R2, 83.46),
    ("AWS", "m5dn.metal", 68, 96, 384, 0, "4x900", "100", G, R2, 83.46),
    ("AWS", "r5dn.24xlarge", 83.5, 96, 768, 0, "4x900", "100", M, R3, 85.03),
    ("AWS", "r5dn.metal", 83.5, 96, 768, 0, "4x900", "100", M, R3, 85.03),
    ("AWS", "r6i.24xlarge", 63, 96, 768, 0, None, "37.5", M, R4, 82.14),
    ("AWS", "r6i.metal", 84, 128, 1024, 0, None, "50", M, R4, 85.12),
    ("AWS", "r6i.32xlarge", 84, 128, 1024, 0, None, "50", M, R4, 85.12),
    ("AWS", "x2idn.32xlarge", 138.9, 128, 2048, 0, "2x1900", "100", M, R5, 86.5),
    ("AWS", "x2iedn.32xlarge", 277.8, 128, 4096, 0, "2x1900", "100", M, R6, 87.85),
    ("AWS", "g4dn.xlarge", 5.4, 4, 16, 1, "125", "~25", PA, R7, 31.56),
    ("AWS", "g4dn.2xlarge", 7.8, 8, 32, 1, "225", "~25", PA, R7, 36.17),
    ("AWS", "g4dn.4xlarge", 12.5, 16, 64, 1, "225", "~25", PA, R7, 50.17),
    ("AWS", "g4dn.8xlarge", 22.6, 32, 128, 1, "900", "50", PA, R7, 66.91),
    ("AWS", "g4dn.12xlarge", 40.7, 48, 192, 4, "900", "50", A, R7, 78.53),
    ("AWS", "g4dn.16xlarge", 45.3, 64, 256, 1, "900", "50", A, R7, 77.94),
    ("AWS", "g4dn.metal", 81.5, 96, 384, 8, "2x900", "100", A, R7, 86.2),
    ("AWS", "g5.xlarge", 10.4, 4, 16, 1, "250", "~10", PA, R8, 40.36),
    ("AWS", "g5.2xlarge", 12.6, 8, 32, 1, "450", "~10", PA, R8, 45.54),
    ("AWS", "g5.4xlarge", 16.9, 16, 64, 1, "600", "~25", PA, R8, 55.67),
    ("AWS", "g5.8xlarge", 25.5, 32, 128, 1, "900", "25", PA, R8, 65.69),
    ("AWS", "g5.12xlarge", 59, 48, 192, 4, "3800", "40", PA, R8, 80.96),
    ("AWS", "g5.16xlarge", 42.6, 64, 256, 1, "1900", "25", A, R8, 76.56),
    ("AWS", "g5.24xlarge", 84.8, 96, 384, 4, "3800", "50", A, R8, 85.27),
    ("AWS", "g5.48xlarge", 169.6, 192, 768, 8, "2x3800", "100", A, R8, 87.48),
    ("AWS", "p3.2xlarge", 31.8, 8, 61, 1, None, "~10", A, R9, 72.55),
    ("AWS", "p3.8xlarge", 127.5, 32, 244, 4, None, "10", A, R9, 85.29),
    ("AWS", "p3.16xlarge", 255, 64, 488, 8, None, "25", A, R9, 87.75),
    ("AWS", "p3dn.24xlarge", 325.1, 96, 768, 8, "2x900", "100", A, R10, 87.7),
    ("AWS", "p4d.24xlarge", 341.3, 96, 1152, 8, "8x1000", "400", A, R11, 87.92),
    ("local", "local.container", 1, 4, 8, 0, None, "10", PG, E, 0.0),
    ("AWS", "t3.small", 0.2, 2, 2, 0, None, "~5", PG, E, 0.0),
    ("AWS", "t3.medium", 0.4, 2, 4, 0, None, "~5", PG, E, 0.0),
    ("AWS", "t3.large", 0.8, 2, 8, 0, None, "~5", PG, E, 0.0),]

DEV_TYPES = ["local.container", "t3.small", "t3.medium", "t3.large"]


def names(records):
    return [r.instance_type for r in records]
